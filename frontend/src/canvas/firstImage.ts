// The first image of a page: drawn at the resolution the fitted view shows it at (device
// pixels), so it arrives and uploads quickly whatever the page's size; the zoom-3 image or the
// tiles follow once it is on screen.
import { FIT_MARGIN, PAGE_ZOOM } from "./constants";
import { pageBoxSize, type PageBox } from "./pageBox";
import type { Size } from "./viewTransform";

/** Pixels per PDF point of the page fitted to `screen` (CSS pixels) at `dpr`, rounded up to a
 * thousandth so that a page and its prefetched neighbour of the same size share one cache key;
 * at most PAGE_ZOOM, and PAGE_ZOOM when the screen has no size yet. Throws on an empty box. */
export function firstImageZoom(box: PageBox, screen: Size, dpr: number): number {
  const { width, height } = pageBoxSize(box);
  const fit = Math.min(screen.width / width, screen.height / height) * FIT_MARGIN * (dpr > 0 ? dpr : 1);
  if (!(fit > 0) || !Number.isFinite(fit)) return PAGE_ZOOM;
  return Math.min(PAGE_ZOOM, Math.ceil(fit * 1000) / 1000);
}

/** Whether an image drawn at `zoom` has the page box's size: the native side rounds each side
 * to whole pixels in 32-bit floats, so a pixel either way is allowed. */
export function imageFitsBox(image: { width: number; height: number }, box: PageBox, zoom: number): boolean {
  const { width, height } = pageBoxSize(box);
  return Math.abs(image.width - width * zoom) <= 1 && Math.abs(image.height - height * zoom) <= 1;
}
