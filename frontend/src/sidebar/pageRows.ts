// What the page list and the thumbnail grid show of a PDF, and the takeoff marks.
import type { MarkupsByPage, PageId } from '../markups/types';
import type { PdfEntry } from '../project/types';

export const SIDEBAR_MIN_WIDTH = 200;
/** The least width while a variable or sub-item is edited in the properties view. */
export const SIDEBAR_EDITING_MIN_WIDTH = 280;
export const SIDEBAR_MAX_WIDTH = 400;
export const SIDEBAR_START_WIDTH = 240;
/** The icon rail's width: the panel starts right of it. */
export const RAIL_WIDTH = 56;

/** The least width of the panel showing `view`; `editing` while the properties panel has an edit open. */
export function sidebarMinWidth(view: string | null, editing: boolean): number {
  return editing && view === 'properties' ? SIDEBAR_EDITING_MIN_WIDTH : SIDEBAR_MIN_WIDTH;
}

/** The panel width while its right edge is dragged to the pointer's x. */
export function draggedWidth(pointerX: number, minWidth = SIDEBAR_MIN_WIDTH): number {
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(minWidth, pointerX - RAIL_WIDTH));
}

function hiddenOf(pdf: PdfEntry): Set<number> {
  return new Set(pdf.deletedPageIndices ?? []);
}

/** Page rows of the list view: a PDF whose page count is unknown (0) still lists its first page. */
export function listPageIndices(pdf: PdfEntry): number[] {
  const hidden = hiddenOf(pdf);
  return Array.from({ length: Math.max(pdf.pageCount, 1) }, (_, i) => i).filter((i) => !hidden.has(i));
}

/** Cards of the thumbnail grid: only pages that exist. */
export function thumbnailPageIndices(pdf: PdfEntry): number[] {
  const hidden = hiddenOf(pdf);
  return Array.from({ length: Math.max(pdf.pageCount, 0) }, (_, i) => i).filter((i) => !hidden.has(i));
}

/** True when some page of the PDF holds at least one markup. */
export function pdfHasTakeoffs(markups: MarkupsByPage, pdfId: string): boolean {
  const prefix = `${pdfId}:`;
  return Object.entries(markups).some(([key, list]) => key.startsWith(prefix) && list.length > 0);
}

export function pageHasTakeoffs(markups: MarkupsByPage, pageId: PageId): boolean {
  return (markups[pageId]?.length ?? 0) > 0;
}

/** What saving an inline rename does: nothing for blank text, else the trimmed name for a page
 * (its id holds ":") or for a PDF. */
export function renameAction(editedId: string, text: string): { kind: 'page' | 'pdf'; id: string; name: string } | null {
  const name = text.trim();
  if (name === '') return null;
  return { kind: editedId.includes(':') ? 'page' : 'pdf', id: editedId, name };
}
