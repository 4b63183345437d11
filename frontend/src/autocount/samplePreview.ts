// Where the sample preview's image comes from and how large it is shown.
import type { PageBox } from '../canvas/pageBox';
import { withRevision } from '../canvas/routes';
import type { Region } from '../tools/types';

/** World units per PDF point in which the detector and the sample box work. */
export const REQUEST_ZOOM = 3;
const MARGIN_FACTOR = 0.15;
const MARGIN_MIN = 2;
const MARGIN_MAX = 12;
const PREVIEW_BOX = { width: 180, height: 110 } as const;
const MAX_MAGNIFICATION = 4;
const MIN_SIDE = 44;

/** The sample box with a margin, in PDF points of the page box, kept inside the page. */
export function previewTile(region: Region, box: PageBox): { x: number; y: number; w: number; h: number } {
  const [x0, y0, x1, y1] = box;
  const left = x0 + region.x / REQUEST_ZOOM;
  const top = y0 + region.y / REQUEST_ZOOM;
  const w = region.width / REQUEST_ZOOM;
  const h = region.height / REQUEST_ZOOM;
  const margin = Math.min(MARGIN_MAX, Math.max(MARGIN_MIN, Math.min(w, h) * MARGIN_FACTOR));
  const tx = Math.max(x0, left - margin);
  const ty = Math.max(y0, top - margin);
  return { x: tx, y: ty, w: Math.max(1, Math.min(x1, left + w + margin) - tx), h: Math.max(1, Math.min(y1, top + h + margin) - ty) };
}

/** The tile route of the preview, with the document's revision so that a revised plan's sample is drawn anew. */
export function previewRoute(documentId: string, pageIndex: number, tile: { x: number; y: number; w: number; h: number }, revision = 0): string {
  const f = (n: number) => n.toFixed(2);
  return withRevision(`/tile/${documentId}/${pageIndex}.png?zoom=${REQUEST_ZOOM}&x=${f(tile.x)}&y=${f(tile.y)}&w=${f(tile.w)}&h=${f(tile.h)}`, revision);
}

/** The image's shown size in pixels: fitted into the preview box, magnified at most 4 times. */
export function previewSize(tile: { w: number; h: number }): { width: number; height: number } {
  const pw = tile.w * REQUEST_ZOOM;
  const ph = tile.h * REQUEST_ZOOM;
  const scale = Math.min(PREVIEW_BOX.width / pw, PREVIEW_BOX.height / ph, MAX_MAGNIFICATION);
  return { width: Math.max(MIN_SIDE, pw * scale), height: Math.max(MIN_SIDE, ph * scale) };
}
