// Reading a large image body. `Response.arrayBuffer()` grows its buffer as chunks arrive and
// takes about three times as long as copying the chunks into one buffer of the announced size.
import type { ImageResponse } from "./pageImageFetch";

/** Above this an announced length is not believed (the largest body is far smaller). */
const MAX_ANNOUNCED = 1 << 30;

function announcedLength(res: ImageResponse): number | null {
  const text = res.headers?.get("Content-Length");
  const n = text ? Number(text) : NaN;
  return Number.isSafeInteger(n) && n >= 0 && n <= MAX_ANNOUNCED ? n : null;
}

/** All bytes of the body. The answer is a new array the caller owns. */
export async function responseBytes(res: ImageResponse): Promise<Uint8Array> {
  const length = announcedLength(res);
  if (!res.body || length === null) return new Uint8Array(await res.arrayBuffer());
  const reader = res.body.getReader();
  let out = new Uint8Array(length);
  let filled = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (filled + value.length > out.length) {
      // More than announced: keep every byte; the body check decides.
      const grown = new Uint8Array(Math.max(out.length * 2, filled + value.length));
      grown.set(out.subarray(0, filled));
      out = grown;
    }
    out.set(value, filled);
    filled += value.length;
  }
  return filled === out.length ? out : out.subarray(0, filled);
}
