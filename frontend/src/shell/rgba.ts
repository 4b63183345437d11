// The page-image protocol's raw RGBA body: "MPXR", width, height and stride (little-endian
// 32-bit), then stride * height bytes.
export interface RgbaImage {
  width: number;
  height: number;
  stride: number;
  pixels: Uint8ClampedArray; // stride * height bytes, starting after the header
}

export const RGBA_HEADER = 16;

export function parseRgbaBody(buffer: ArrayBuffer): RgbaImage {
  if (buffer.byteLength < RGBA_HEADER) throw new Error("RGBA body too short");
  const view = new DataView(buffer);
  const magic = String.fromCharCode(view.getUint8(0), view.getUint8(1), view.getUint8(2), view.getUint8(3));
  if (magic !== "MPXR") throw new Error("not an RGBA body");
  const width = view.getUint32(4, true);
  const height = view.getUint32(8, true);
  const stride = view.getUint32(12, true);
  if (stride < width * 4 || buffer.byteLength - RGBA_HEADER !== stride * height)
    throw new Error(`RGBA body size mismatch (${width} x ${height}, stride ${stride}, ${buffer.byteLength} bytes)`);
  return { width, height, stride, pixels: new Uint8ClampedArray(buffer, RGBA_HEADER, stride * height) };
}

/** Tightly packed pixels (width * 4 per row), copying only when the stride has padding. */
export function packedPixels(image: RgbaImage): Uint8ClampedArray {
  const row = image.width * 4;
  if (image.stride === row) return image.pixels;
  const out = new Uint8ClampedArray(row * image.height);
  for (let y = 0; y < image.height; y++) out.set(image.pixels.subarray(y * image.stride, y * image.stride + row), y * row);
  return out;
}
