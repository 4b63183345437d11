// The page canvas on screen, so that a PDF opened to be shown has its first image drawn by the
// native side with the open and sent with its answer (at the zoom the canvas then asks it at).
import { FIRST_IMAGE_ACCEPT, FIRST_IMAGE_ACCEPT_NO_GREY } from "./constants";
import type { Size } from "./viewTransform";

/** What `open_file` is given as "firstImage": CSS pixels of the canvas, device pixels per CSS
 * pixel, and the Accept text of the canvas' first image. */
export interface FirstImageAsk {
  width: number;
  height: number;
  dpr: number;
  accept: string;
}

let shown: { owner: object; ask: FirstImageAsk } | null = null;

/** The canvas `owner` is on screen at `size` and `dpr`; `grey` when it draws grey images. */
export function setCanvasFit(owner: object, size: Size, dpr: number, grey: boolean): void {
  const accept = grey ? FIRST_IMAGE_ACCEPT : FIRST_IMAGE_ACCEPT_NO_GREY;
  shown = size.width > 0 && size.height > 0 ? { owner, ask: { width: size.width, height: size.height, dpr, accept } } : null;
}

/** The canvas `owner` has gone; another canvas' fit stays. */
export function clearCanvasFit(owner: object): void {
  if (shown?.owner === owner) shown = null;
}

/** The first image to ask of an open for the canvas on screen, or null when there is none. */
export function firstImageAsk(): FirstImageAsk | null {
  return shown ? { ...shown.ask } : null;
}
