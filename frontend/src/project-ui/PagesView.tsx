// The first page list: every PDF of the project with its pages; a click shows the page.
import { pageDisplayName, pageIdOf } from '../project/pageIds';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { pickPdfs, reportUpload } from './pickPdfs';

async function addPdfs() {
  const files = await pickPdfs();
  if (files.length > 0) reportUpload(await appStore.getState().uploadPdfs(files));
}

export function PagesView() {
  const project = useAppStore((s) => s.currentProject);
  const current = useAppStore((s) => s.currentPageId);
  const setCurrentPageId = useAppStore((s) => s.setCurrentPageId);
  const deletePdf = useAppStore((s) => s.deletePdf);
  const deletePage = useAppStore((s) => s.deletePage);
  return (
    <section className="kv-panel" aria-label="Pages" data-testid="pages-view">
      <h2 className="kv-panel-title">Pages</h2>
      {project && (
        <>
          <Button variant="outline" onClick={() => void addPdfs()}>
            Add PDFs
          </Button>
          {project.pdfs.map((pdf) => {
            const hidden = new Set(pdf.deletedPageIndices ?? []);
            return (
              <div key={pdf.id} className="kv-pdf-group">
                <div className="kv-pdf-name">
                  <span title={pdf.path}>{pdf.name}</span>
                  <button type="button" className="kv-icon-button" aria-label={`Remove ${pdf.name}`} onClick={() => deletePdf(pdf.id)}>
                    ×
                  </button>
                </div>
                <ul className="kv-page-list">
                  {/* A PDF that opened with no pages still gets its one row, so it can be seen and removed. */}
                  {Array.from({ length: Math.max(pdf.pageCount, 1) }, (_, i) => i)
                    .filter((i) => !hidden.has(i))
                    .map((i) => {
                      const id = pageIdOf(pdf.id, i);
                      return (
                        <li key={id} aria-current={id === current ? 'page' : undefined} className="kv-page-item">
                          <button type="button" className="kv-page-button" onClick={() => setCurrentPageId(id)}>
                            {pageDisplayName(project, pdf.id, i)}
                          </button>
                          <button type="button" className="kv-icon-button" aria-label={`Hide page ${i + 1}`} onClick={() => deletePage(pdf.id, i)}>
                            ×
                          </button>
                        </li>
                      );
                    })}
                </ul>
              </div>
            );
          })}
        </>
      )}
    </section>
  );
}
