// The pages view: the project's PDFs and their pages as a list or as thumbnails, with renaming,
// deleting (after asking) and a menu per page.
import { useEffect, useState, type MouseEvent } from 'react';
import { toast } from '../ui/toast';
import { pageDisplayName } from '../project/pageIds';
import type { PdfEntry } from '../project/types';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { showContextMenu } from '../ui/ContextMenu';
import { pageMenuItems, quoted } from './pageActions';
import { PageListView, type PageListHandlers } from './PageListView';
import { sidebarStore } from './sidebarState';
import { ThumbnailGrid } from './ThumbnailGrid';

type PendingDelete = { kind: 'pdf'; pdf: PdfEntry } | { kind: 'page'; pdf: PdfEntry; index: number; name: string } | null;

function DeleteConfirmation({ pending, onClose }: { pending: PendingDelete; onClose(): void }) {
  const confirm = () => {
    if (!pending) return;
    const s = appStore.getState();
    if (pending.kind === 'pdf') {
      s.deletePdf(pending.pdf.id);
      toast.success(`Deleted ${quoted(pending.pdf.name)} successfully`, { description: 'All associated markups and metadata have been removed.' });
    } else {
      s.deletePage(pending.pdf.id, pending.index);
      toast.success(`Deleted ${quoted(pending.name)} successfully`);
    }
    onClose();
  };
  const isPdf = pending?.kind === 'pdf';
  const description = !pending
    ? ''
    : pending.kind === 'pdf'
      ? `This will permanently delete ${quoted(pending.pdf.name)} and remove all associated markups across ${pending.pdf.pageCount} pages. This action cannot be undone.`
      : `This will remove ${quoted(pending.name)} from the list.`;
  return (
    <ModalDialog
      open={pending !== null}
      onOpenChange={(o) => !o && onClose()}
      title={isPdf ? 'Are you absolutely sure?' : 'Delete Page?'}
      description={description}
      testId="confirm-delete"
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="destructive" onClick={confirm}>
            {isPdf ? 'Delete File Set' : 'Delete Page'}
          </Button>
        </>
      }
    />
  );
}

export function PagesView() {
  const project = useAppStore((s) => s.currentProject);
  const current = useAppStore((s) => s.currentPageId);
  const mode = useAppStore((s) => s.preferences.pageViewMode);
  const pdfIds = project?.pdfs.map((p) => p.id).join('\n') ?? '';
  const [renaming, setRenaming] = useState<string | null>(null);
  const [pending, setPending] = useState<PendingDelete>(null);

  // Every PDF starts expanded, and so does every PDF added later.
  useEffect(() => {
    if (pdfIds) sidebarStore.getState().expandAll(pdfIds.split('\n'));
  }, [pdfIds]);

  if (!project) return null;
  const h: PageListHandlers = {
    renaming,
    setRenaming,
    select: (pageId) => appStore.getState().setCurrentPageId(pageId),
    openMenu: (e: MouseEvent, pageId) => {
      e.preventDefault();
      e.stopPropagation();
      showContextMenu({ x: e.clientX, y: e.clientY }, pageMenuItems(pageId));
    },
    askDeletePdf: (pdf) => setPending({ kind: 'pdf', pdf }),
    askDeletePage: (pdf, index) => setPending({ kind: 'page', pdf, index, name: pageDisplayName(project, pdf.id, index) }),
  };
  return (
    <section className="kv-pages-view" aria-label="Pages" data-testid="pages-view">
      {project.pdfs.length === 0 ? (
        <p className="kv-muted">No PDFs uploaded yet.</p>
      ) : mode === 'thumbnail' ? (
        <ThumbnailGrid project={project} current={current} h={h} />
      ) : (
        <PageListView project={project} current={current} h={h} />
      )}
      <DeleteConfirmation pending={pending} onClose={() => setPending(null)} />
    </section>
  );
}
