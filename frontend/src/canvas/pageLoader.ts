// Loading one page image: the whole page as one RGBA body, or, when the native side refuses it
// as too large (413), tiles of at most 4096 pixels fetched by four workers. Staleness is decided
// by the caller's current URL: answers for a page no longer shown are dropped.
import { PAGE_ZOOM, PARALLEL_TILE_FETCHES } from "./constants";
import { ImageStatusError, fetchImage, type ImageFetcher } from "./pageImageFetch";
import { pageBoxSize, planFallbackTiles, type PageBox, type PointRect } from "./pageBox";
import { responseBytes } from "./responseBytes";
import { readRgbaBody, type RgbaPixels } from "./rgbaBody";
import { pageImageRoute, tileImageRoute } from "./routes";
import type { Point, Size } from "./viewTransform";

export interface CanvasLog {
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

/** Where a load puts what it fetched; `T` is the texture type. */
export interface PageLoadTarget<T> {
  /** True while the page being loaded is still the one to show. */
  isCurrent(): boolean;
  /** False once the canvas has gone. */
  isMounted(): boolean;
  makeTexture(image: RgbaPixels): T;
  /** Replaces the page layer's content by this page image at (0, 0). Takes the texture. */
  showPage(texture: T): void;
  /** Replaces the page layer's content by an empty tile container of this world size. */
  beginTiles(size: Size): void;
  /** Adds a tile at this world position. Takes the texture. */
  addTile(texture: T, at: Point): void;
}

export interface PageLoadRequest {
  fetcher: ImageFetcher;
  /** A scheme route as an absolute URL. */
  url(route: string): string;
  documentId: string;
  pageIndex: number;
  pageBox(): Promise<PageBox>;
  log: CanvasLog;
}

export type PageLoadOutcome = "page" | "tiles" | "stale";

/** Loads the page into `target`; rejects with the failure (a failed tile fails the whole load). */
export async function loadPageImage<T>(req: PageLoadRequest, target: PageLoadTarget<T>): Promise<PageLoadOutcome> {
  let res;
  try {
    res = await fetchImage(req.fetcher, req.url(pageImageRoute(req.documentId, req.pageIndex)), "Failed to fetch RGBA: ");
  } catch (e) {
    if (e instanceof ImageStatusError && e.status === 413) return loadTiles(req, target);
    throw e;
  }
  const image = readRgbaBody(await responseBytes(res));
  if (!target.isCurrent()) {
    req.log.log("[usePdfRenderer] Stale load detected, dropping");
    return "stale";
  }
  if (!target.isMounted()) {
    req.log.warn("[usePdfRenderer] Component unmounted during load");
    return "stale";
  }
  target.showPage(target.makeTexture(image));
  return "page";
}

async function loadTiles<T>(req: PageLoadRequest, target: PageLoadTarget<T>): Promise<PageLoadOutcome> {
  req.log.warn("[usePdfRenderer] Full page render too large, falling back to tiled renderer");
  const box = await req.pageBox();
  if (!target.isCurrent()) {
    req.log.log("[usePdfRenderer] Stale tiled load detected, dropping");
    return "stale";
  }
  const size = pageBoxSize(box);
  target.beginTiles({ width: size.width * PAGE_ZOOM, height: size.height * PAGE_ZOOM });
  const tiles = planFallbackTiles(box);
  let next = 0;
  let failed = false;
  const worker = async () => {
    while (!failed && next < tiles.length && target.isCurrent()) {
      const tile = tiles[next++];
      try {
        await fetchTile(req, target, box, tile);
      } catch (e) {
        failed = true;
        throw e;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(PARALLEL_TILE_FETCHES, tiles.length) }, worker));
  return target.isCurrent() ? "tiles" : "stale";
}

async function fetchTile<T>(req: PageLoadRequest, target: PageLoadTarget<T>, box: PageBox, tile: PointRect): Promise<void> {
  const url = req.url(tileImageRoute(req.documentId, req.pageIndex, PAGE_ZOOM, tile));
  const res = await fetchImage(req.fetcher, url, "Tile fetch failed: ");
  const image = readRgbaBody(await responseBytes(res));
  if (!target.isCurrent() || !target.isMounted()) return;
  target.addTile(target.makeTexture(image), { x: (tile.x - box[0]) * PAGE_ZOOM, y: (tile.y - box[1]) * PAGE_ZOOM });
}
