// Checks a raw RGBA page-image body before its pixels become a texture: a bad or truncated
// answer must fail with a message, never upload garbage.
import { RGBA_MAX_PIXELS, RGBA_MAX_SIDE } from "./constants";

export interface RgbaPixels {
  /** width * 4 bytes per row, 8-bit RGBA, not premultiplied. */
  pixels: Uint8Array;
  width: number;
  height: number;
  /** Row stride of the body (the pixels above are always tight). */
  stride: number;
}

/** "MPXR", width, height and stride as little-endian 32-bit words, then stride * height bytes. */
const RGBA_HEADER = 16;
const MAGIC = 0x5258504d; // "MPXR" read as a little-endian word

/** Reads an RgbaBody; throws an Error with a message naming `label`. The pixels share the body's
 * buffer when its rows have no padding, else they are a new tight copy. */
export function readRgbaBody(bytes: ArrayBuffer | Uint8Array, label = "RGBA"): RgbaPixels {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const length = view.byteLength;
  if (length < RGBA_HEADER) throw new Error(`${label} response too short: ${length} bytes`);
  const words = new DataView(view.buffer, view.byteOffset, RGBA_HEADER);
  const magic = words.getUint32(0, true);
  if (magic !== MAGIC) throw new Error(`Invalid ${label} header magic: 0x${magic.toString(16)}`);
  const width = words.getUint32(4, true);
  const height = words.getUint32(8, true);
  const stride = words.getUint32(12, true);
  if (width === 0 || height === 0 || width > RGBA_MAX_SIDE || height > RGBA_MAX_SIDE || width * height > RGBA_MAX_PIXELS)
    throw new Error(
      `${label} has invalid dimensions: ${width}x${height} (max ${RGBA_MAX_SIDE}px per side, ${RGBA_MAX_PIXELS}px total)`,
    );
  if (stride < width * 4) throw new Error(`${label} stride too small: got ${stride}, expected >= ${width * 4}`);
  const needed = RGBA_HEADER + height * stride;
  if (length < needed) throw new Error(`${label} buffer truncated: got ${length}, expected >= ${needed}`);
  const rows = view.subarray(RGBA_HEADER, RGBA_HEADER + height * stride);
  const row = width * 4;
  if (stride === row) return { pixels: rows, width, height, stride };
  const pixels = new Uint8Array(row * height);
  for (let y = 0; y < height; y++) pixels.set(rows.subarray(y * stride, y * stride + row), y * row);
  return { pixels, width, height, stride };
}
