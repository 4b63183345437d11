// The page box in PDF points as `get_page_dimensions` answers it, and the tiles a page too large
// for one texture is drawn from.
import { PAGE_ZOOM, TILE_PIXELS } from "./constants";

/** [x0, y0, x1, y1] in PDF points. */
export type PageBox = readonly [number, number, number, number];

/** A rectangle in PDF points of the page box. */
export interface PointRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Width and height of the box; throws when either is 0 or less. */
export function pageBoxSize(box: PageBox): { width: number; height: number } {
  const width = box[2] - box[0];
  const height = box[3] - box[1];
  if (!(width > 0) || !(height > 0)) throw new Error(`Invalid page dimensions: ${width} x ${height}`);
  return { width, height };
}

/** Fallback tile side in points, so that a tile is at most TILE_PIXELS wide at `zoom`. */
export function fallbackTileSide(zoom = PAGE_ZOOM): number {
  return Math.max(1, Math.floor(TILE_PIXELS / zoom));
}

/** Tiles covering the box row by row from its top-left corner, the last row and column cut. */
export function planFallbackTiles(box: PageBox, zoom = PAGE_ZOOM): PointRect[] {
  const [x0, y0, x1, y1] = box;
  const side = fallbackTileSide(zoom);
  const tiles: PointRect[] = [];
  for (let y = y0; y < y1; y += side)
    for (let x = x0; x < x1; x += side) tiles.push({ x, y, w: Math.min(side, x1 - x), h: Math.min(side, y1 - y) });
  return tiles;
}
