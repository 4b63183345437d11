// Checks a raw RGBA page-image body (or the grey body of a page without colour) before its pixels
// become a texture: a bad or truncated answer must fail with a message, never upload garbage.
import { RGBA_MAX_PIXELS, RGBA_MAX_SIDE } from "./constants";

export interface RgbaPixels {
  /** width * 4 bytes per row, 8-bit RGBA, not premultiplied. */
  pixels: Uint8Array;
  width: number;
  height: number;
  /** Row stride of the body (the pixels above are always tight). */
  stride: number;
}

/** Grey pixels, one byte each: a page image without colour (every pixel r = g = b, opaque). */
export interface GreyPixels {
  grey: true;
  /** `stride` bytes per row, the rows as they came (the stride is a multiple of 4). */
  pixels: Uint8Array;
  width: number;
  height: number;
  stride: number;
}

/** A page image as it arrived: RGBA, or grey when the native side found no colour in it. */
export type PageImage = RgbaPixels | GreyPixels;

export function isGrey(image: PageImage): image is GreyPixels {
  return "grey" in image;
}

/** "MPXR" or "MPXG", width, height and stride as little-endian 32-bit words, then stride * height bytes. */
const HEADER = 16;
const RGBA_MAGIC = 0x5258504d; // "MPXR" read as a little-endian word
const GREY_MAGIC = 0x4758504d; // "MPXG"
const RUNS_MAGIC = 0x4558504d; // "MPXE"
const RUN_BIT = 0x80000000;

/** Checks the header of a body: its magic word and a size within the limits. */
function readHeader(bytes: ArrayBuffer | Uint8Array, label: string, magicWord: number) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const length = view.byteLength;
  if (length < HEADER) throw new Error(`${label} response too short: ${length} bytes`);
  const words = new DataView(view.buffer, view.byteOffset, length);
  const magic = words.getUint32(0, true);
  if (magic !== magicWord) throw new Error(`Invalid ${label} header magic: 0x${magic.toString(16)}`);
  const width = words.getUint32(4, true);
  const height = words.getUint32(8, true);
  const stride = words.getUint32(12, true);
  if (width === 0 || height === 0 || width > RGBA_MAX_SIDE || height > RGBA_MAX_SIDE || width * height > RGBA_MAX_PIXELS)
    throw new Error(
      `${label} has invalid dimensions: ${width}x${height} (max ${RGBA_MAX_SIDE}px per side, ${RGBA_MAX_PIXELS}px total)`,
    );
  return { view, words, length, width, height, stride };
}

/** Checks the header and length of a body of `bytesPerPixel` bytes a pixel; answers its rows. */
function readBody(bytes: ArrayBuffer | Uint8Array, label: string, magicWord: number, bytesPerPixel: number) {
  const { view, length, width, height, stride } = readHeader(bytes, label, magicWord);
  const row = width * bytesPerPixel;
  if (stride < row) throw new Error(`${label} stride too small: got ${stride}, expected >= ${row}`);
  const needed = HEADER + height * stride;
  if (length < needed) throw new Error(`${label} buffer truncated: got ${length}, expected >= ${needed}`);
  return { rows: view.subarray(HEADER, needed), width, height, stride, row };
}

/** Reads an RgbaBody; throws an Error with a message naming `label`. The pixels share the body's
 * buffer when its rows have no padding, else they are a new tight copy. */
export function readRgbaBody(bytes: ArrayBuffer | Uint8Array, label = "RGBA"): RgbaPixels {
  const { rows, width, height, stride, row } = readBody(bytes, label, RGBA_MAGIC, 4);
  if (stride === row) return { pixels: rows, width, height, stride };
  const pixels = new Uint8Array(row * height);
  for (let y = 0; y < height; y++) pixels.set(rows.subarray(y * stride, y * stride + row), y * row);
  return { pixels, width, height, stride };
}

/** Reads a grey body; throws like `readRgbaBody`, and when its rows would not upload as they are
 * (a stride that is not a multiple of 4). The pixels share the body's buffer. */
export function readGreyBody(bytes: ArrayBuffer | Uint8Array, label = "Grey"): GreyPixels {
  const { rows, width, height, stride } = readBody(bytes, label, GREY_MAGIC, 1);
  if (stride % 4 !== 0) throw new Error(`${label} stride not a multiple of 4: got ${stride}`);
  return { grey: true, pixels: rows, width, height, stride };
}

/** Reads a runs body ("MPXE": the header of an RgbaBody whose stride is width * 4, then tokens: a
 * little-endian word n, followed by n RGBA pixels, or with its top bit set by one pixel standing
 * for n - 2^31 of them) into new tight RGBA pixels; throws like `readRgbaBody`, and when a token
 * is empty, tells more pixels than the image has or fewer, or bytes are missing or left over. */
export function readRunsBody(bytes: ArrayBuffer | Uint8Array, label = "RGBA runs"): RgbaPixels {
  const { view, words, length, width, height, stride } = readHeader(bytes, label, RUNS_MAGIC);
  if (stride !== width * 4) throw new Error(`${label} stride must be ${width * 4}: got ${stride}`);
  const count = width * height;
  const pixels = new Uint8Array(count * 4);
  const wide = new Uint32Array(pixels.buffer);
  // One pixel's four bytes as the word `fill` writes back as the same four bytes.
  const one = new Uint8Array(4);
  const oneWide = new Uint32Array(one.buffer);
  let at = HEADER;
  let filled = 0;
  while (filled < count) {
    if (at + 4 > length) throw new Error(`${label} truncated: ${filled} of ${count} pixels`);
    const token = words.getUint32(at, true);
    const n = token & ~RUN_BIT;
    const run = token >= RUN_BIT;
    at += 4;
    if (n === 0 || n > count - filled) throw new Error(`${label} token of ${n} pixels at byte ${at - 4}, ${count - filled} left`);
    const end = at + (run ? 4 : n * 4);
    if (end > length) throw new Error(`${label} truncated: ${filled} of ${count} pixels`);
    if (run) {
      one.set(view.subarray(at, end));
      wide.fill(oneWide[0], filled, filled + n);
    } else {
      pixels.set(view.subarray(at, end), filled * 4);
    }
    filled += n;
    at = end;
  }
  if (at !== length) throw new Error(`${label} has ${length - at} bytes after its pixels`);
  return { pixels, width, height, stride };
}
