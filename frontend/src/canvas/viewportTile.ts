// Which sharper tile covers the visible part of the page at the current view.
import { HIGH_RES_MAX_ZOOM, PAGE_ZOOM } from "./constants";
import type { PageBox, PointRect } from "./pageBox";
import type { Size, ViewTransform } from "./viewTransform";

export interface ViewportTile {
  zoom: number;
  /** Whole points inside the page box. */
  rect: PointRect;
}

/** The tile for `view` on a screen of `screen` CSS pixels at device pixel ratio `dpr`; null when
 * no part of the page is visible. */
export function viewportTile(view: ViewTransform, screen: Size, dpr: number, box: PageBox): ViewportTile | null {
  const [x0, y0, x1, y1] = box;
  const s = view.scale;
  const zoom = Math.min(HIGH_RES_MAX_ZOOM, Math.max(PAGE_ZOOM, Math.ceil(s * PAGE_ZOOM * dpr)));
  const left = x0 - view.x / s / PAGE_ZOOM;
  const top = y0 - view.y / s / PAGE_ZOOM;
  const width = screen.width / s / PAGE_ZOOM;
  const height = screen.height / s / PAGE_ZOOM;
  const l = Math.max(x0, Math.floor(left));
  const t = Math.max(y0, Math.floor(top));
  const r = Math.min(x1, Math.ceil(left + width));
  const b = Math.min(y1, Math.ceil(top + height));
  if (r - l <= 0 || b - t <= 0) return null;
  return { zoom, rect: { x: l, y: t, w: r - l, h: b - t } };
}
