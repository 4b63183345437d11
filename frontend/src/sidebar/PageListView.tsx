// The list view of the pages panel: each PDF with its header and, expanded, one row per page.
import type { MouseEvent } from 'react';
import { pageDisplayName, pageIdOf } from '../project/pageIds';
import type { PdfEntry, Project } from '../project/types';
import { startBatchRename } from '../rename/startBatchRename';
import { appStore } from '../store/appStore';
import { pressable } from '../ui/pressable';
import { Tip } from '../ui/Tip';
import { InlineRename } from './InlineRename';
import { listPageIndices, pageHasTakeoffs, pdfHasTakeoffs } from './pageRows';
import { useSidebarState } from './sidebarState';

export interface PageListHandlers {
  renaming: string | null;
  setRenaming(id: string | null): void;
  select(pageId: string): void;
  openMenu(e: MouseEvent, pageId: string): void;
  askDeletePdf(pdf: PdfEntry): void;
  askDeletePage(pdf: PdfEntry, index: number): void;
}

export function IngestionMark({ pdf }: { pdf: PdfEntry }) {
  if (pdf.ingestionStatus === 'processing')
    return (
      <Tip label="Processing document text...">
        <span className="kv-inline-spinner" aria-label="Processing document text..." />
      </Tip>
    );
  if (pdf.ingestionStatus === 'failed')
    return (
      <Tip label="Text extraction failed">
        <span className="kv-ingest-failed" aria-label="Text extraction failed">
          !
        </span>
      </Tip>
    );
  return null;
}

function PdfHeader({ pdf, project, h }: { pdf: PdfEntry; project: Project; h: PageListHandlers }) {
  const expanded = useSidebarState((s) => s.expanded.has(pdf.id));
  const toggle = useSidebarState((s) => s.toggleExpanded);
  return (
    <div className="kv-pdf-header" aria-expanded={expanded} {...pressable(() => toggle(pdf.id))} data-testid={`pdf-header-${pdf.id}`}>
      <span className="kv-pdf-arrow" data-expanded={expanded ? '1' : undefined} aria-hidden="true" />
      {h.renaming === pdf.id ? (
        <InlineRename id={pdf.id} name={pdf.name} onDone={() => h.setRenaming(null)} />
      ) : (
        <span
          className="kv-pdf-title"
          title={pdf.name}
          onDoubleClick={(e) => {
            e.stopPropagation();
            h.setRenaming(pdf.id);
          }}
        >
          {pdf.name}
        </span>
      )}
      <span className="kv-pdf-count">{pdf.pageCount} pgs</span>
      <IngestionMark pdf={pdf} />
      {pdfHasTakeoffs(project.markups, pdf.id) && (
        <Tip label="Contains takeoffs">
          <span className="kv-takeoff-dot" aria-label="Contains takeoffs" />
        </Tip>
      )}
      <span className="kv-hover-buttons" onClick={(e) => e.stopPropagation()}>
        <Tip label="Batch rename pages">
          <button type="button" className="kv-icon-button" aria-label="Batch rename pages" onClick={() => startBatchRename(appStore.getState, pdf.id)}>
            ✎
          </button>
        </Tip>
        <Tip label="Delete file set">
          <button type="button" className="kv-icon-button" aria-label="Delete file set" onClick={() => h.askDeletePdf(pdf)}>
            ×
          </button>
        </Tip>
      </span>
    </div>
  );
}

export function PageListView({ project, current, h }: { project: Project; current: string | null; h: PageListHandlers }) {
  const expanded = useSidebarState((s) => s.expanded);
  return (
    <>
      {project.pdfs.map((pdf) => (
        <div key={pdf.id} className="kv-pdf-group">
          <PdfHeader pdf={pdf} project={project} h={h} />
          {expanded.has(pdf.id) && (
            <ul className="kv-page-list">
              {listPageIndices(pdf).map((i) => {
                const id = pageIdOf(pdf.id, i);
                const name = pageDisplayName(project, pdf.id, i);
                return (
                  <li key={id} id={`page-item-${id}`} aria-current={id === current ? 'page' : undefined} className="kv-page-item" onContextMenu={(e) => h.openMenu(e, id)}>
                    {h.renaming === id ? (
                      <InlineRename id={id} name={name} onDone={() => h.setRenaming(null)} />
                    ) : (
                      <button type="button" className="kv-page-button" onClick={() => h.select(id)} onDoubleClick={() => h.setRenaming(id)}>
                        {name}
                      </button>
                    )}
                    {/* Plain titles: a tooltip component per row costs too much on a 500-sheet set. */}
                    {pageHasTakeoffs(project.markups, id) && <span className="kv-takeoff-dot" aria-label="Has takeoffs" title="Has takeoffs" />}
                    <button type="button" className="kv-icon-button kv-hover-button" aria-label="Delete page" title="Delete page" onClick={() => h.askDeletePage(pdf, i)}>
                      ×
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      ))}
    </>
  );
}
