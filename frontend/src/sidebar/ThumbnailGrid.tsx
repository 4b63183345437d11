// The thumbnail view of the pages panel: per PDF a header button and a grid of page cards.
import { useAppStore } from '../store/appStore';
import { pageDisplayName, pageIdOf } from '../project/pageIds';
import type { Project } from '../project/types';
import { dialog } from '../shell';
import { IngestionMark, type PageListHandlers } from './PageListView';
import { PageThumbnail } from './PageThumbnail';
import { pageHasTakeoffs, thumbnailPageIndices } from './pageRows';
import { quoted } from './pageActions';
import { useSidebarState } from './sidebarState';

export function ThumbnailGrid({ project, current, h }: { project: Project; current: string | null; h: PageListHandlers }) {
  const expanded = useSidebarState((s) => s.expanded);
  const toggle = useSidebarState((s) => s.toggleExpanded);
  const size = useAppStore((s) => s.preferences.thumbnailSize);
  const deletePage = useAppStore((s) => s.deletePage);
  const revisions = useAppStore((s) => s.pdfRevisions);
  return (
    <>
      {project.pdfs.map((pdf) => (
        <div key={pdf.id} className="kv-pdf-group">
          <button type="button" className="kv-pdf-header kv-pdf-header-button" onClick={() => toggle(pdf.id)}>
            <span className="kv-pdf-arrow" data-expanded={expanded.has(pdf.id) ? '1' : undefined} aria-hidden="true" />
            <span className="kv-pdf-title">{pdf.name}</span>
            <span className="kv-pdf-count">{pdf.pageCount} pgs</span>
            <IngestionMark pdf={pdf} />
          </button>
          {expanded.has(pdf.id) && (
            <div className="kv-thumb-grid" style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${size}px, 1fr))` }}>
              {thumbnailPageIndices(pdf).map((i) => {
                const id = pageIdOf(pdf.id, i);
                const name = pageDisplayName(project, pdf.id, i);
                return (
                  <PageThumbnail
                    key={id}
                    pdfId={pdf.id}
                    pageIndex={i}
                    name={name}
                    current={id === current}
                    marked={pageHasTakeoffs(project.markups, id)}
                    stored={pdf.thumbnails}
                    revision={revisions[pdf.id] ?? 0}
                    onSelect={() => h.select(id)}
                    onMenu={(e) => h.openMenu(e, id)}
                    onDelete={async () => {
                      if (await dialog.confirm(`Delete page ${quoted(name)}?`).catch(() => false)) deletePage(pdf.id, i);
                    }}
                  />
                );
              })}
            </div>
          )}
        </div>
      ))}
    </>
  );
}
