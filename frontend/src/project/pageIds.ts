import type { PageId } from '../markups/types';
import { DEFAULT_PAGE_ID } from '../markups/types';
import type { Project } from './types';

export function pageIdOf(documentId: string, pageIndex: number): PageId {
  return `${documentId}:${pageIndex}`;
}

/** The document and 0-based page index a page id names; null for "default" or a malformed id. */
export function parsePageId(pageId: PageId): { documentId: string; pageIndex: number } | null {
  if (pageId === DEFAULT_PAGE_ID) return null;
  const colon = pageId.lastIndexOf(':');
  const index = pageId.slice(colon + 1);
  if (colon <= 0 || !/^\d+$/.test(index)) return null;
  return { documentId: pageId.slice(0, colon), pageIndex: Number(index) };
}

/** The page's stored name, else "Page " and its 1-based number. */
export function pageDisplayName(project: Project, documentId: string, pageIndex: number): string {
  return project.pageMetadata[pageIdOf(documentId, pageIndex)]?.name || `Page ${pageIndex + 1}`;
}
