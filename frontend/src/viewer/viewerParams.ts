// What a page viewer window is opened with, and the checks its URL's values pass before any
// file is read.
import { isUuid } from '../project/ids';
import { pageIdOf, parsePageId } from '../project/pageIds';
import type { Project } from '../project/types';

export const VIEWER_TITLE = 'Page Viewer';
export const VIEWER_SIZE = { width: 1000, height: 800 };

/** The window's path on the app's own origin. */
export function viewerPath(projectId: string, pageId: string): string {
  return `/?${new URLSearchParams({ mode: 'viewer', projectId, pageId }).toString()}`;
}

export function viewerLabel(uuid: string): string {
  return `viewer-${uuid}`;
}

export type ViewerQuery = { ok: true; projectId: string; pageId: string } | { ok: false; error: string };

/** The ids from the query: both present, the project id a UUID, the page id a document id and index. */
export function readViewerQuery(search: string): ViewerQuery {
  const query = new URLSearchParams(search);
  const projectId = query.get('projectId');
  const pageId = query.get('pageId');
  if (!projectId || !pageId) return { ok: false, error: 'Missing parameters' };
  if (!isUuid(projectId) || !parsePageId(pageId)) return { ok: false, error: 'Error loading viewer' };
  return { ok: true, projectId, pageId };
}

/** True when the page is one the project lists: its PDF is there and the index is a page of it. */
export function projectHasPage(project: Project, pageId: string): boolean {
  const page = parsePageId(pageId);
  const pdf = page && project.pdfs.find((p) => p.id === page.documentId);
  return !!pdf && page.pageIndex < Math.max(pdf.pageCount, 1) && pageIdOf(pdf.id, page.pageIndex) === pageId;
}

/** The viewer window's document title: the page's name or "Page View", then the project's. */
export function viewerTitle(project: Project, pageId: string): string {
  const page = parsePageId(pageId);
  const name = page ? project.pageMetadata[pageId]?.name : undefined;
  return `${name || 'Page View'} - ${project.name}`;
}
