// The neighbours of a page that the native cache is warmed with after each page load.

/** Page − 1 and page + 1 when inside the document and not deleted. */
export function neighbourPages(pageIndex: number, pageCount: number, isDeleted: (index: number) => boolean = () => false): number[] {
  return [pageIndex - 1, pageIndex + 1].filter((i) => i >= 0 && i < pageCount && !isDeleted(i));
}
