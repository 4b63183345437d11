// The pages an export writes: the current one, all of them, or a typed list of ranges.

export type PageMode = 'current' | 'all' | 'custom';

export const NO_VALID_PAGES = 'No valid pages in the range';

/**
 * 0-based page indices for range text such as "1-3, 5": typed order and duplicates kept, pages
 * outside 1..pageCount dropped. A span is walked only where it meets 1..pageCount, so an upper
 * bound of a billion costs no more than one of pageCount.
 */
export function parsePageRange(text: string, pageCount: number): number[] {
  const indices: number[] = [];
  for (const raw of text.split(',')) {
    const part = raw.trim();
    if (part.includes('-')) {
      const [from, to] = part.split('-');
      const a = parseInt(from, 10);
      const b = parseInt(to, 10);
      if (Number.isNaN(a) || Number.isNaN(b) || a > b) continue;
      for (let p = Math.max(a, 1); p <= Math.min(b, pageCount); p++) indices.push(p - 1);
    } else {
      const n = parseInt(part, 10);
      if (n >= 1 && n <= pageCount) indices.push(n - 1);
    }
  }
  return indices;
}

/** The indices a page mode exports, or the error that stops the export before anything is written. */
export function exportPageIndices(mode: PageMode, rangeText: string, currentIndex: number, pageCount: number): { ok: true; indices: number[] } | { ok: false; error: string } {
  const indices =
    mode === 'current' ? [currentIndex] : mode === 'all' ? Array.from({ length: pageCount }, (_, i) => i) : parsePageRange(rangeText, pageCount);
  const valid = indices.filter((i) => i >= 0 && i < pageCount);
  return valid.length > 0 ? { ok: true, indices: valid } : { ok: false, error: NO_VALID_PAGES };
}
