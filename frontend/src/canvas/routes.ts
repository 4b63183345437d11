// Routes of the `korvanel` page-image scheme the canvas fetches (the shell turns them into URLs).
import { PAGE_ZOOM } from "./constants";
import type { PointRect } from "./pageBox";

/** A number as plain decimal text: the native query parser reads it, exponents would only
 * obscure the cache key. */
export function plainNumber(n: number): string {
  const text = String(n);
  return /e/i.test(text) ? n.toFixed(20).replace(/\.?0+$/, "") : text;
}

export function pageImageRoute(documentId: string, pageIndex: number, zoom = PAGE_ZOOM): string {
  return `/rgba/page/${documentId}/${pageIndex}.png?zoom=${plainNumber(zoom)}`;
}

export function tileImageRoute(documentId: string, pageIndex: number, zoom: number, rect: PointRect): string {
  const q = [zoom, rect.x, rect.y, rect.w, rect.h].map(plainNumber);
  return `/rgba/tile/${documentId}/${pageIndex}.png?zoom=${q[0]}&x=${q[1]}&y=${q[2]}&w=${q[3]}&h=${q[4]}`;
}

/**
 * The route with the document's revision once it has been opened again: the native side ignores
 * it, and it keeps the web view from reusing an image of the same URL drawn from the file before.
 */
export function withRevision(route: string, revision: number): string {
  return revision > 0 ? `${route}&rev=${revision}` : route;
}
