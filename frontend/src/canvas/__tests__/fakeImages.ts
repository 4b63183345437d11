// Stand-ins for the page-image scheme in unit tests.
import type { ImageFetcher } from "../pageImageFetch";

/** The 16 header bytes of an RGBA body followed by `pixelBytes` bytes. */
export function rgbaHeader(width: number, height: number, stride = width * 4, magic = "MPXR", pixelBytes = 0): Uint8Array {
  const bytes = new Uint8Array(16 + pixelBytes);
  const v = new DataView(bytes.buffer);
  for (let i = 0; i < 4; i++) v.setUint8(i, magic.charCodeAt(i));
  v.setUint32(4, width, true);
  v.setUint32(8, height, true);
  v.setUint32(12, stride, true);
  return bytes;
}

/** An RGBA body of the given size; every pixel's red byte is `red`. */
export function rgbaBody(width: number, height: number, stride = width * 4, red = 7, magic = "MPXR"): Uint8Array {
  const bytes = rgbaHeader(width, height, stride, magic, stride * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < stride; x++) bytes[16 + y * stride + x] = x < width * 4 ? (x % 4 === 0 ? red : 255) : 0xee;
  return bytes;
}

/** A grey body: rows of `stride` bytes, pixel x of row y has the value 10 * y + x, padding 0xee. */
export function greyBody(width: number, height: number, stride = Math.ceil(width / 4) * 4, magic = "MPXG"): Uint8Array {
  const bytes = rgbaHeader(width, height, stride, magic, stride * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < stride; x++) bytes[16 + y * stride + x] = x < width ? 10 * y + x : 0xee;
  return bytes;
}

/** A token of a runs body: `run` equal pixels, or literal pixels. */
export type RunsToken = { run: number; pixel: number[] } | { literal: number[][] } | { word: number; bytes?: number[] };

/** A runs body ("MPXE") of the given size and tokens; `word` writes a raw token word (and bytes). */
export function runsBody(width: number, height: number, tokens: RunsToken[], stride = width * 4, magic = "MPXE"): Uint8Array {
  const out: number[] = Array.from(rgbaHeader(width, height, stride, magic));
  const word = (v: number) => out.push(v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff);
  for (const t of tokens) {
    if ("run" in t) {
      word((0x80000000 | t.run) >>> 0);
      out.push(...t.pixel);
    } else if ("literal" in t) {
      word(t.literal.length);
      for (const p of t.literal) out.push(...p);
    } else {
      word(t.word);
      out.push(...(t.bytes ?? []));
    }
  }
  return new Uint8Array(out);
}

export interface FakeCall {
  url: string;
  accept: string | undefined;
  signal?: AbortSignal;
}

/** A fetcher answering by URL: a status, or a body of width x height for tile URLs (from w, h
 * and zoom) and 2 x 2 otherwise. Calls settle when `release` runs, or at once when `auto`. */
export function fakeFetcher(answer: (url: string) => number, auto = true, colourless = (_url: string) => false) {
  const calls: FakeCall[] = [];
  const waiting: (() => void)[] = [];
  const fetcher: ImageFetcher = (url, init) => {
    calls.push({ url, accept: init.headers.Accept, signal: init.signal });
    return new Promise((resolve, reject) => {
      const settle = () => {
        if (init.signal?.aborted) return reject(Object.assign(new Error("aborted"), { name: "AbortError" }));
        const status = answer(url);
        const q = new URL(url, "http://x").searchParams;
        const zoom = Number(q.get("zoom") ?? 3);
        const w = q.has("w") ? Math.ceil(Number(q.get("w")) * zoom) : 2;
        const h = q.has("h") ? Math.ceil(Number(q.get("h")) * zoom) : 2;
        // Like the native side: grey only when the request lists it and the page has no colour.
        // Like the native side: grey only when the request lists it and the page has no colour,
        // else runs when it lists them (the fake's pixels are all alike: one run).
        const accept = init.headers.Accept ?? "";
        const [bw, bh] = [Math.min(w, 64), Math.min(h, 64)];
        const grey = colourless(url) && accept.includes("application/x-korvanel-grey");
        const runs = !grey && accept.includes("application/x-korvanel-rgba-runs");
        const body = grey ? greyBody(bw, bh) : runs ? runsBody(bw, bh, [{ run: bw * bh, pixel: [7, 255, 255, 255] }]) : rgbaBody(bw, bh);
        const type = grey ? "application/x-korvanel-grey" : runs ? "application/x-korvanel-rgba-runs" : "application/x-mupdf-rgba";
        resolve({
          ok: status >= 200 && status < 300,
          status,
          headers: { get: (name) => (name.toLowerCase() === "content-type" ? type : null) },
          arrayBuffer: async () => body.buffer as ArrayBuffer,
        });
      };
      init.signal?.addEventListener("abort", () => reject(Object.assign(new Error("aborted"), { name: "AbortError" })));
      if (auto) queueMicrotask(settle);
      else waiting.push(settle);
    });
  };
  return { fetcher, calls, release: () => waiting.splice(0).forEach((f) => f()) };
}

export function silentLog() {
  const lines: string[] = [];
  const put = (...args: unknown[]) => lines.push(args.map(String).join(" "));
  return { lines, log: { log: put, warn: put, error: put } };
}
