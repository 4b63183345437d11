// The page list's images are rendered into the native PNG cache by a command on a worker before
// an image element asks for them: the page-image handler answers on the window's thread, and
// drawing a dense sheet there, even small, holds the window for a tenth of a second. One at a
// time, so that a page turned to meanwhile waits for at most one of them on its document.
import { invoke } from '../shell';

export type WarmCall = (command: string, args: Record<string, unknown>) => Promise<unknown>;

let queue: Promise<void> = Promise.resolve();

/** Resolves once the image is in the native cache or its warming failed (the image element then
 * asks all the same); never rejects. */
export function warmThumbnail(pdfId: string, pageIndex: number, zoom: number, call: WarmCall = invoke): Promise<void> {
  const run = queue.then(() => call('prefetch_thumbnails', { id: pdfId, pages: [pageIndex], zoom })).then(
    () => undefined,
    () => undefined,
  );
  queue = run;
  return run;
}
