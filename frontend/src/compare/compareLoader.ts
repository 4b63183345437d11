// Loading one page of a comparison: the whole page as one RGBA body, or after a 413 answer in
// tiles fetched four at a time, each recoloured off the main thread. Every step checks the abort
// signal; whatever was made before a failure or an abort is destroyed.
import { PAGE_ZOOM, PARALLEL_TILE_FETCHES } from '../canvas/constants';
import { pageBoxSize, type PageBox, type PointRect } from '../canvas/pageBox';
import { ImageStatusError, fetchImage, type ImageFetcher } from '../canvas/pageImageFetch';
import { responseBytes } from '../canvas/responseBytes';
import { pageImageRoute, tileImageRoute } from '../canvas/routes';
import type { Point, Size } from '../canvas/viewTransform';
import type { RecolouredPiece, Rgb } from './recolourBody';
import type { Recolourer } from './recolourClient';

export const ABORT_MESSAGE = 'Compare overlay load aborted';

export class CompareAbortError extends Error {
  override readonly name = 'AbortError';
  constructor() {
    super(ABORT_MESSAGE);
  }
}

export interface ComparePageRequest {
  fetcher: ImageFetcher;
  url(route: string): string;
  documentId: string;
  pageIndex: number;
  pageBox(): Promise<PageBox>;
  colour: Rgb;
  recolour: Recolourer;
  /** The largest texture side the graphics card takes. */
  maxTextureSide: number;
  signal: AbortSignal;
}

/** What the loader makes textures with; `T` is the texture type. */
export interface TextureMaker<T> {
  make(piece: RecolouredPiece): T;
  destroy(texture: T): void;
}

export interface PlacedTexture<T> {
  texture: T;
  /** World position of its top-left corner. */
  at: Point;
}

export interface LoadedComparePage<T> {
  /** World size of the page. */
  size: Size;
  textures: PlacedTexture<T>[];
}

/** Side in points of a tile of a page refused as too large: at most 4096 pixels at zoom 3. */
export const COMPARE_TILE_SIDE = Math.floor(4096 / PAGE_ZOOM);

/** Tiles covering the box row by row from its top-left corner, the last row and column cut. */
export function planCompareTiles(box: PageBox): PointRect[] {
  const [x0, y0, x1, y1] = box;
  const tiles: PointRect[] = [];
  for (let y = y0; y < y1; y += COMPARE_TILE_SIDE)
    for (let x = x0; x < x1; x += COMPARE_TILE_SIDE) tiles.push({ x, y, w: Math.min(COMPARE_TILE_SIDE, x1 - x), h: Math.min(COMPARE_TILE_SIDE, y1 - y) });
  return tiles;
}

function checkAbort(signal: AbortSignal): void {
  if (signal.aborted) throw new CompareAbortError();
}

/** Resolves with the page's textures (the caller owns them); rejects with CompareAbortError when
 * aborted, else with the failure. Either way no texture it made is left behind on rejection. */
export async function loadComparePage<T>(req: ComparePageRequest, maker: TextureMaker<T>): Promise<LoadedComparePage<T>> {
  const made: PlacedTexture<T>[] = [];
  try {
    const size = await loadInto(req, maker, made);
    checkAbort(req.signal);
    return { size, textures: made };
  } catch (e) {
    for (const t of made) maker.destroy(t.texture);
    throw req.signal.aborted ? new CompareAbortError() : e;
  }
}

async function recolouredAt<T>(req: ComparePageRequest, maker: TextureMaker<T>, made: PlacedTexture<T>[], url: string, prefix: string, origin: Point): Promise<Size> {
  const res = await fetchImage(req.fetcher, url, prefix, req.signal);
  const body = await responseBytes(res);
  checkAbort(req.signal);
  const image = await req.recolour(body, req.colour, req.maxTextureSide);
  checkAbort(req.signal);
  for (const p of image.pieces) made.push({ texture: maker.make(p), at: { x: origin.x + p.x, y: origin.y + p.y } });
  return { width: image.width, height: image.height };
}

async function loadInto<T>(req: ComparePageRequest, maker: TextureMaker<T>, made: PlacedTexture<T>[]): Promise<Size> {
  try {
    return await recolouredAt(req, maker, made, req.url(pageImageRoute(req.documentId, req.pageIndex)), 'Compare page fetch failed: ', { x: 0, y: 0 });
  } catch (e) {
    if (!(e instanceof ImageStatusError && e.status === 413)) throw e;
  }
  const box = await req.pageBox();
  checkAbort(req.signal);
  const size = pageBoxSize(box);
  const tiles = planCompareTiles(box);
  let next = 0;
  let failed = false;
  const worker = async () => {
    while (!failed && next < tiles.length) {
      checkAbort(req.signal);
      const tile = tiles[next++];
      const url = req.url(tileImageRoute(req.documentId, req.pageIndex, PAGE_ZOOM, tile));
      const at = { x: (tile.x - box[0]) * PAGE_ZOOM, y: (tile.y - box[1]) * PAGE_ZOOM };
      await recolouredAt(req, maker, made, url, 'Compare tile fetch failed: ', at).catch((e) => {
        failed = true;
        throw e;
      });
    }
  };
  // Every worker has stopped before the caller sees a failure: none adds a texture afterwards.
  const runs = await Promise.allSettled(Array.from({ length: Math.min(PARALLEL_TILE_FETCHES, tiles.length) }, worker));
  const failure = runs.find((r): r is PromiseRejectedResult => r.status === 'rejected');
  if (failure) throw failure.reason;
  return { width: size.width * PAGE_ZOOM, height: size.height * PAGE_ZOOM };
}
