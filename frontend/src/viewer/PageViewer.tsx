// A page viewer window: one page of a stored project on a read-only canvas. It reads the project
// once from the in-app store; the documents are already open on the native side.
import { useEffect, useState } from 'react';
import { toast } from '../ui/toast';
import { PageView } from '../app/laterViews';
import { windows } from '../shell';
import { appStore, projectPersistence } from '../store/appStore';
import { projectHasPage, readViewerQuery, viewerTitle } from './viewerParams';
import './viewer.css';

/** Loads the window's project into its store; an error text the user sees, or null once shown. */
export async function loadViewerPage(search: string): Promise<string | null> {
  const query = readViewerQuery(search);
  if (!query.ok) return query.error;
  const project = await projectPersistence.loadProject(query.projectId);
  if (!project) return 'Failed to load project';
  if (!projectHasPage(project, query.pageId)) return 'Error loading viewer';
  appStore.setState({
    currentProject: project,
    currentPageId: query.pageId,
    isLoadingProject: false,
    pdfOpenStates: Object.fromEntries(project.pdfs.map((p) => [p.id, 'open' as const])),
  });
  document.title = viewerTitle(project, query.pageId);
  // The shell's window shows its own title, not the page's.
  windows
    .currentWindow()
    .setTitle(document.title)
    .catch((error) => console.warn('[Viewer] window title not set:', error));
  return null;
}

export function PageViewer() {
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    loadViewerPage(window.location.search).then(
      (error) => {
        if (!live) return;
        if (error) toast.error(error);
        else setLoading(false);
      },
      (error) => {
        console.error('[Viewer]', error);
        if (live) toast.error('Error loading viewer');
      },
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <main className="kv-viewer" aria-label="Page Viewer" data-testid={loading ? 'page-viewer-loading' : 'page-viewer'}>
      {loading ? (
        <div className="kv-viewer-loading" role="status">
          <div className="kv-spinner kv-spinner-dark" />
          <span>Loading Page Viewer...</span>
        </div>
      ) : (
        <PageView readOnly />
      )}
    </main>
  );
}
