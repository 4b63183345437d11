import type { MarkupsByPage, PageId } from './types';
import { markupPageKey } from './types';

export interface MarkupLocation {
  pageId: PageId;
  index: number;
}

/**
 * Where a markup is filed: looked for in the current page's list first, then in the first list (in
 * key order) that holds it. Null when no list does.
 */
export function findMarkup(markups: MarkupsByPage, currentPageId: PageId | null, id: string): MarkupLocation | null {
  const current = markupPageKey(currentPageId);
  const inCurrent = markups[current]?.findIndex((markup) => markup.id === id) ?? -1;
  if (inCurrent >= 0) return { pageId: current, index: inCurrent };
  for (const [pageId, list] of Object.entries(markups)) {
    const index = list.findIndex((markup) => markup.id === id);
    if (index >= 0) return { pageId, index };
  }
  return null;
}
