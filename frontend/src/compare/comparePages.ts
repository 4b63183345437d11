// The pages a comparison can lay over the current one.
import type { PageId } from '../markups/types';
import { pageDisplayName, pageIdOf } from '../project/pageIds';
import type { Project } from '../project/types';

export interface ComparablePage {
  pageId: PageId;
  /** The document's name, " - " and the page's name. */
  label: string;
}

/** Every page of every document in order, without deleted pages and the current page. */
export function comparablePages(project: Project | null, currentPageId: PageId | null): ComparablePage[] {
  const pages: ComparablePage[] = [];
  for (const pdf of project?.pdfs ?? []) {
    const deleted = new Set(pdf.deletedPageIndices ?? []);
    for (let i = 0; i < pdf.pageCount; i++) {
      const pageId = pageIdOf(pdf.id, i);
      if (deleted.has(i) || pageId === currentPageId) continue;
      pages.push({ pageId, label: `${pdf.name} - ${pageDisplayName(project!, pdf.id, i)}` });
    }
  }
  return pages;
}
