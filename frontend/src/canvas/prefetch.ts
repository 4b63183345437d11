// The neighbours of a page that the native cache is warmed with after each page load.
import { PAGE_ZOOM } from "./constants";

/** Page − 1 and page + 1 when inside the document and not deleted. */
export function neighbourPages(pageIndex: number, pageCount: number, isDeleted: (index: number) => boolean = () => false): number[] {
  return [pageIndex - 1, pageIndex + 1].filter((i) => i >= 0 && i < pageCount && !isDeleted(i));
}

export interface PrefetchStep {
  zoom: number;
  pages: number[];
}

/**
 * The prefetches, in order, for `pages` whose first images are drawn at `firstZooms` (null where
 * the page's box is unknown): each neighbour's first image at its own zoom, pages of one zoom in
 * one step, then every neighbour at zoom 3. Sheets of a plan set differ in size, so warming a
 * neighbour at the shown page's first zoom would leave a sheet of another size cold.
 */
export function prefetchSteps(pages: readonly number[], firstZooms: readonly (number | null)[]): PrefetchStep[] {
  const firsts: PrefetchStep[] = [];
  pages.forEach((page, i) => {
    const zoom = firstZooms[i];
    if (zoom === null || zoom === undefined || !(zoom < PAGE_ZOOM)) return;
    const step = firsts.find((s) => s.zoom === zoom);
    if (step) step.pages.push(page);
    else firsts.push({ zoom, pages: [page] });
  });
  return pages.length ? [...firsts, { zoom: PAGE_ZOOM, pages: [...pages] }] : [];
}
