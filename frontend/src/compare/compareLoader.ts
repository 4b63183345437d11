// Loading one page of a comparison as the page canvas loads a page: first the whole page at the
// resolution the fitted view shows it at, recoloured off the main thread and cut below the
// largest texture side; the sharper tiles of what is on screen follow (compareTiles.ts). Every
// step checks the abort signal; whatever was made before a failure or an abort is destroyed.
import { PAGE_ZOOM } from '../canvas/constants';
import { firstImageZoom } from '../canvas/firstImage';
import { pageBoxSize, type PageBox } from '../canvas/pageBox';
import { fetchImage, type ImageFetcher } from '../canvas/pageImageFetch';
import { responseBytes } from '../canvas/responseBytes';
import { pageImageRoute } from '../canvas/routes';
import type { Size } from '../canvas/viewTransform';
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
  /** The canvas in CSS pixels and its device pixel ratio: the first image is fitted to them. */
  screen: Size;
  dpr: number;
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

/** A texture and the rectangle it covers in the page's world units. */
export interface PlacedTexture<T> {
  texture: T;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface LoadedComparePage<T> {
  box: PageBox;
  /** World size of the page. */
  size: Size;
  /** Pixels per point of the first image: view tiles are needed only above it. */
  zoom: number;
  textures: PlacedTexture<T>[];
}

function checkAbort(signal: AbortSignal): void {
  if (signal.aborted) throw new CompareAbortError();
}

/** Resolves with the page's first image (the caller owns its textures); rejects with
 * CompareAbortError when aborted, else with the failure. Either way no texture it made is left
 * behind on rejection. */
export async function loadComparePage<T>(req: ComparePageRequest, maker: TextureMaker<T>): Promise<LoadedComparePage<T>> {
  const made: PlacedTexture<T>[] = [];
  try {
    const box = await req.pageBox();
    checkAbort(req.signal);
    const points = pageBoxSize(box);
    const size = { width: points.width * PAGE_ZOOM, height: points.height * PAGE_ZOOM };
    const zoom = firstImageZoom(box, req.screen, req.dpr);
    const url = req.url(pageImageRoute(req.documentId, req.pageIndex, zoom));
    const res = await fetchImage(req.fetcher, url, 'Compare page fetch failed: ', req.signal);
    const body = await responseBytes(res);
    checkAbort(req.signal);
    const image = await req.recolour(body, req.colour, req.maxTextureSide);
    checkAbort(req.signal);
    // Its pixels are whole, the page's points need not be: stretched to the page exactly.
    const sx = size.width / image.width;
    const sy = size.height / image.height;
    for (const p of image.pieces) made.push({ texture: maker.make(p), x: p.x * sx, y: p.y * sy, width: p.width * sx, height: p.height * sy });
    return { box, size, zoom, textures: made };
  } catch (e) {
    for (const t of made) maker.destroy(t.texture);
    throw req.signal.aborted ? new CompareAbortError() : e;
  }
}
