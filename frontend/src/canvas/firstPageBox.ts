// The first page's box as `open_file` answered it, so that the canvas asks for a freshly opened
// document's first image as soon as the open answers, not after a `get_page_dimensions` round
// trip. A box is kept only while it surely describes what the native side has open under the id.
import { InFlight } from "../store/inFlight";
import type { InvokeFn } from "./canvasProps";
import type { PageBox } from "./pageBox";

interface OpenAnswer {
  page_count: number;
  first_page_box: PageBox | null;
}

/** Page 0's box by document id. */
const known = new Map<string, PageBox>();
/** Opens under way by document id, for a close that must come after them. */
export const opensInFlight = new InFlight();
/** Closes under way by document id: an open of the id waits for them, so the close cannot undo it. */
const closesInFlight = new InFlight();
/** Opens in flight by document id, and whether any of them overlapped another. */
const opening = new Map<string, { calls: number; overlapped: boolean }>();

function isBox(v: unknown): v is PageBox {
  return Array.isArray(v) && v.length === 4 && v.every((n) => typeof n === "number" && Number.isFinite(n));
}

/** `open_file` for `id`: answers the page count, rejects with the native error. Page 0's box is
 * kept unless another open of the same id overlapped this one (which of them the native side
 * registered last is unknown then). */
export async function openPdf(invoke: InvokeFn, id: string, path: string): Promise<number> {
  known.delete(id);
  if (closesInFlight.has(id)) await closesInFlight.settled([id]);
  const calls = opening.get(id) ?? { calls: 0, overlapped: false };
  calls.overlapped ||= calls.calls > 0;
  calls.calls++;
  opening.set(id, calls);
  try {
    const answer = await opensInFlight.track(id, invoke<OpenAnswer>("open_file", { id, path, withFirstPageBox: true }));
    if (!calls.overlapped && isBox(answer.first_page_box)) known.set(id, answer.first_page_box);
    return answer.page_count;
  } finally {
    if (--calls.calls === 0) opening.delete(id);
  }
}

/** `close_documents` for `ids`; rejects with the native error. */
export async function closePdfs(invoke: InvokeFn, ids: string[]): Promise<void> {
  for (const id of ids) known.delete(id);
  const close = invoke<null>("close_documents", { ids });
  for (const id of ids) closesInFlight.track(id, close).catch(() => {});
  await close;
}

/** The box of page `pageIndex` when it came with the open, else null. */
export function knownPageBox(documentId: string, pageIndex: number): PageBox | null {
  return pageIndex === 0 ? (known.get(documentId) ?? null) : null;
}

/** Forgets the document's box: its file changed on disk, or its image showed the box wrong. */
export function forgetPageBox(documentId: string): void {
  known.delete(documentId);
}
