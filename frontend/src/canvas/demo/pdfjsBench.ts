// The benchmark's baseline: pdf.js drawing page 1 of a PDF into a canvas on screen at the
// resolution of the page canvas' image. Built only into the benchmark's front end.
import { GlobalWorkerOptions, PDFWorker, getDocument } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

GlobalWorkerOptions.workerSrc = workerUrl;
// Started once, as a viewer would keep it: only the work for each PDF is timed.
const worker = new PDFWorker();

export interface PdfjsBenchApi {
  /** Milliseconds from asking for the file to the first frame after the page was drawn. */
  firstPage(url: string, zoom: number): Promise<{ ms: number; width: number; height: number }>;
}

async function firstPage(url: string, zoom: number) {
  const started = performance.now();
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const doc = await getDocument({ data: bytes, worker }).promise;
  const page = await doc.getPage(1);
  const viewport = page.getViewport({ scale: zoom });
  const canvas = document.createElement("canvas");
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  canvas.style.cssText = "position:absolute;left:0;top:0;max-width:100vw;max-height:100vh";
  document.body.replaceChildren(canvas);
  await page.render({ canvas, canvasContext: canvas.getContext("2d")!, viewport }).promise;
  await new Promise(requestAnimationFrame);
  const ms = performance.now() - started;
  await doc.destroy();
  return { ms, width: canvas.width, height: canvas.height };
}

(globalThis as { __PDFJS_BENCH__?: PdfjsBenchApi }).__PDFJS_BENCH__ = { firstPage };
