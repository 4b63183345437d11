// Page names a new PDF gets: from its outline first, then from the text of the pages left.
import type { PageId } from '../markups/types';
import { pageIdOf } from './pageIds';

export interface OutlineEntry {
  title: string;
  page_idx: number | null;
}

export interface IngestedPage {
  page_index: number;
  text: string;
}

/** Outline titles by page id; the first title of a page wins, entries without a page are skipped. */
export function outlinePageNames(documentId: string, outline: readonly OutlineEntry[], into: Map<PageId, string> = new Map()): Map<PageId, string> {
  for (const entry of outline) {
    if (typeof entry.page_idx !== 'number' || entry.page_idx < 0) continue;
    const key = pageIdOf(documentId, entry.page_idx);
    if (!into.has(key)) into.set(key, entry.title);
  }
  return into;
}

/** The first trimmed line of 4 to 99 characters; null when there is none. */
export function nameFromPageText(text: string): string | null {
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line.length > 3 && line.length < 100) return line;
  }
  return null;
}

/** Names by page index for the pages that have no name yet, from their text. */
export function textPageNames(pages: readonly IngestedPage[], hasName: (pageIndex: number) => boolean): Record<number, string> {
  const names: Record<number, string> = {};
  for (const page of pages) {
    if (hasName(page.page_index)) continue;
    const name = nameFromPageText(page.text ?? '');
    if (name !== null) names[page.page_index] = name;
  }
  return names;
}

/** The file name of a path: the text after the last "/" or "\", "document.pdf" when empty. */
export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).pop() || 'document.pdf';
}
