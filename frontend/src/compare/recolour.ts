// Turning a page image into one colour on transparent paper.

/** Recolours `width * height` tight RGBA pixels of `src` into `out` (which may be `src`): white
 * paper becomes transparent, light grey faint, dark ink strong. */
export function recolourPixels(src: Uint8Array, out: Uint8Array, r: number, g: number, b: number): void {
  const n = Math.min(src.length, out.length) & ~3;
  for (let i = 0; i < n; i += 4) {
    const l = 0.2126 * src[i] + 0.7152 * src[i + 1] + 0.0722 * src[i + 2];
    const k = l > 246 ? 0 : Math.min(255, Math.max(0, (255 - l) * 1.35));
    const alpha = Math.round((src[i + 3] / 255) * k);
    out[i] = r;
    out[i + 1] = g;
    out[i + 2] = b;
    out[i + 3] = alpha;
  }
}
