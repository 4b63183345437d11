// The first page's box as `open_file` answered it, so that the canvas asks for a freshly opened
// document's first image as soon as the open answers, not after a `get_page_dimensions` round
// trip. A box is kept only while it surely describes what the native side has open under the id.
import { base64ToBytes } from "../shell/base64";
import { InFlight } from "../store/inFlight";
import type { FirstImageAsk } from "./canvasFit";
import type { InvokeFn } from "./canvasProps";
import type { PageBox } from "./pageBox";

/** Page 0 drawn by the open: the zoom it was drawn at, its Content-Type and its body. */
export interface GivenImage {
  zoom: number;
  type: string;
  body: string;
}

interface OpenAnswer {
  page_count: number;
  first_page_box: PageBox | null;
  first_image?: GivenImage | null;
}

/** Page 0's box by document id. */
const known = new Map<string, PageBox>();
/** Page 0's image by document id, kept under the same rule as its box and taken once. */
const given = new Map<string, GivenImage>();
/** Opens under way by document id, for a close that must come after them. */
export const opensInFlight = new InFlight();
/** Closes under way by document id: an open of the id waits for them, so the close cannot undo it. */
const closesInFlight = new InFlight();
/** Opens in flight by document id, and whether any of them overlapped another. */
const opening = new Map<string, { calls: number; overlapped: boolean }>();

function isBox(v: unknown): v is PageBox {
  return Array.isArray(v) && v.length === 4 && v.every((n) => typeof n === "number" && Number.isFinite(n));
}

function isGivenImage(v: unknown): v is GivenImage {
  const g = v as GivenImage | null | undefined;
  return typeof g?.zoom === "number" && typeof g.type === "string" && typeof g.body === "string";
}

function forget(id: string): void {
  known.delete(id);
  given.delete(id);
}

/** `open_file` for `id`: answers the page count, rejects with the native error. Page 0's box is
 * kept unless another open of the same id overlapped this one (which of them the native side
 * registered last is unknown then). With `ask` (the canvas on screen, for a PDF about to be
 * shown) page 0's first image comes with the answer and is kept the same way. */
export async function openPdf(invoke: InvokeFn, id: string, path: string, ask: FirstImageAsk | null = null): Promise<number> {
  forget(id);
  if (closesInFlight.has(id)) await closesInFlight.settled([id]);
  const calls = opening.get(id) ?? { calls: 0, overlapped: false };
  calls.overlapped ||= calls.calls > 0;
  calls.calls++;
  opening.set(id, calls);
  try {
    const args = ask ? { id, path, withFirstPageBox: true, firstImage: ask } : { id, path, withFirstPageBox: true };
    const answer = await opensInFlight.track(id, invoke<OpenAnswer>("open_file", args));
    if (!calls.overlapped && isBox(answer.first_page_box)) {
      known.set(id, answer.first_page_box);
      if (isGivenImage(answer.first_image)) given.set(id, answer.first_image);
    }
    return answer.page_count;
  } finally {
    if (--calls.calls === 0) opening.delete(id);
  }
}

/** `close_documents` for `ids`; rejects with the native error. */
export async function closePdfs(invoke: InvokeFn, ids: string[]): Promise<void> {
  for (const id of ids) forget(id);
  const close = invoke<null>("close_documents", { ids });
  for (const id of ids) closesInFlight.track(id, close).catch(() => {});
  await close;
}

/** The box of page `pageIndex` when it came with the open, else null. */
export function knownPageBox(documentId: string, pageIndex: number): PageBox | null {
  return pageIndex === 0 ? (known.get(documentId) ?? null) : null;
}

/** Page `pageIndex`'s image as the open drew it, when it did at `zoom` (to the cache key's
 * thousandth), else null; either way the open's image is given only once. */
export function takeFirstImage(documentId: string, pageIndex: number, zoom: number): { type: string; bytes: Uint8Array } | null {
  const image = pageIndex === 0 ? given.get(documentId) : undefined;
  if (!image) return null;
  given.delete(documentId);
  return image.zoom.toFixed(3) === zoom.toFixed(3) ? { type: image.type, bytes: base64ToBytes(image.body) } : null;
}

/** Forgets the document's box and image: its file changed on disk, or its image showed the box
 * wrong. */
export function forgetPageBox(documentId: string): void {
  forget(documentId);
}
