// A compare page body checked, recoloured and cut into textures no larger than the graphics
// card takes. Runs in the recolouring worker (or, where no worker starts, on the main thread).
import { RGBA_MAX_PIXELS, RGBA_MAX_SIDE } from '../canvas/constants';
import { readRgbaBody } from '../canvas/rgbaBody';
import { recolourPixels } from './recolour';

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export const BASE_COLOUR: Rgb = { r: 37, g: 99, b: 235 };
export const OVERLAY_COLOUR: Rgb = { r: 220, g: 38, b: 38 };

/** A recoloured rectangle of the image, tight RGBA, at (x, y) pixels of the image. */
export interface RecolouredPiece {
  x: number;
  y: number;
  width: number;
  height: number;
  pixels: Uint8Array;
}

export interface RecolouredImage {
  width: number;
  height: number;
  pieces: RecolouredPiece[];
}

function checkSize(body: Uint8Array): void {
  if (body.byteLength < 16) return; // the body check names it
  const words = new DataView(body.buffer, body.byteOffset, 16);
  const width = words.getUint32(4, true);
  const height = words.getUint32(8, true);
  if (width > RGBA_MAX_SIDE || height > RGBA_MAX_SIDE || width * height > RGBA_MAX_PIXELS)
    throw new Error(`overlay too large: ${width}x${height}px exceeds limits (${RGBA_MAX_SIDE}x${RGBA_MAX_SIDE}, ${RGBA_MAX_PIXELS}px total)`);
}

/** Throws with the body check's message. `maxSide` is the largest texture side; an image that
 * fits is recoloured in place, a larger one is cut into pieces of at most that side. */
export function recolourBody(body: Uint8Array, colour: Rgb, maxSide: number): RecolouredImage {
  checkSize(body);
  const image = readRgbaBody(body, 'compare RGBA');
  const { width, height, pixels } = image;
  const side = Math.max(1, Math.floor(maxSide));
  if (width <= side && height <= side) {
    recolourPixels(pixels, pixels, colour.r, colour.g, colour.b);
    return { width, height, pieces: [{ x: 0, y: 0, width, height, pixels }] };
  }
  const pieces: RecolouredPiece[] = [];
  for (let y = 0; y < height; y += side)
    for (let x = 0; x < width; x += side) {
      const w = Math.min(side, width - x);
      const h = Math.min(side, height - y);
      const out = new Uint8Array(w * h * 4);
      for (let row = 0; row < h; row++) {
        const from = ((y + row) * width + x) * 4;
        recolourPixels(pixels.subarray(from, from + w * 4), out.subarray(row * w * 4, (row + 1) * w * 4), colour.r, colour.g, colour.b);
      }
      pieces.push({ x, y, width: w, height: h, pixels: out });
    }
  return { width, height, pieces };
}
