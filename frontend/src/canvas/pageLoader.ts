// Loading one page image at one zoom: the whole page as one RGBA body (the first image also grey
// when the page has no colour, or as runs of equal pixels), or "too-large" when the
// native side refuses it (413; the canvas then draws tiles planned for the view). Staleness is
// decided by the caller: answers for a page no longer shown are dropped.
import { fetchImage, ImageStatusError, type ImageFetcher } from "./pageImageFetch";
import { responseBytes } from "./responseBytes";
import { FIRST_IMAGE_ACCEPT, FIRST_IMAGE_ACCEPT_NO_GREY, GREY_TYPE, RUNS_TYPE } from "./constants";
import { readGreyBody, readRgbaBody, readRunsBody, type PageImage } from "./rgbaBody";
import { pageImageRoute } from "./routes";

export interface CanvasLog {
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

/** Where a load puts what it fetched; `T` is the texture type. */
export interface PageLoadTarget<T> {
  /** True while the page being loaded is still the one to show. */
  isCurrent(): boolean;
  /** False once the canvas has gone. */
  isMounted(): boolean;
  makeTexture(image: PageImage, zoom: number): T;
  /** Replaces the page image by this one, drawn at `zoom` pixels per point. Takes the texture. */
  showPage(texture: T, zoom: number): void;
}

export interface PageLoadRequest {
  fetcher: ImageFetcher;
  /** A scheme route as an absolute URL. */
  url(route: string): string;
  documentId: string;
  pageIndex: number;
  log: CanvasLog;
  /** Renders the image at `zoom` into the native cache on a worker, so that the page-image
   * request, answered on the window's thread, only copies it; a failure is left to the fetch. */
  warm?(zoom: number): Promise<unknown>;
  /** The image at `zoom` when it came with the open (its Content-Type and body), else null: it
   * is then not asked for. */
  given?(zoom: number): { type: string; bytes: Uint8Array } | null;
}

export type PageLoadOutcome = "page" | "too-large" | "stale";

/** How the image may travel besides RGBA: "first" as runs, and grey too when `grey` (the types
 * the first image is asked in). */
export type ImageBodies = "rgba" | { first: true; grey: boolean };

function acceptOf(bodies: ImageBodies): string | undefined {
  if (bodies === "rgba") return undefined;
  return bodies.grey ? FIRST_IMAGE_ACCEPT : FIRST_IMAGE_ACCEPT_NO_GREY;
}

function readImage(bytes: Uint8Array, type: string | undefined, bodies: ImageBodies): PageImage {
  if (bodies !== "rgba" && type === RUNS_TYPE) return readRunsBody(bytes);
  if (bodies !== "rgba" && bodies.grey && type === GREY_TYPE) return readGreyBody(bytes);
  return readRgbaBody(bytes);
}

/** The page's image at `zoom` as the route answers it; no bytes for a 413. */
async function fetchBody(req: PageLoadRequest, zoom: number, bodies: ImageBodies): Promise<{ bytes?: Uint8Array; type?: string }> {
  let res;
  try {
    const url = req.url(pageImageRoute(req.documentId, req.pageIndex, zoom));
    res = await fetchImage(req.fetcher, url, "Failed to fetch RGBA: ", undefined, acceptOf(bodies));
  } catch (e) {
    if (e instanceof ImageStatusError && e.status === 413) return {};
    throw e;
  }
  return { bytes: await responseBytes(res), type: res.headers?.get("Content-Type") ?? undefined };
}

/** Loads the page at `zoom` into `target`, asking for the body types `bodies` names; rejects
 * with any other failure. */
export async function loadPageImage<T>(
  req: PageLoadRequest,
  target: PageLoadTarget<T>,
  zoom: number,
  bodies: ImageBodies = "rgba",
): Promise<PageLoadOutcome> {
  if (req.warm) {
    await req.warm(zoom).catch(() => undefined);
    if (!target.isCurrent()) return "stale";
  }
  const given = req.given?.(zoom) ?? null;
  const { bytes, type } = given ?? (await fetchBody(req, zoom, bodies));
  if (!bytes) return target.isCurrent() ? "too-large" : "stale";
  const image = readImage(bytes, type?.split(";")[0].trim().toLowerCase(), bodies);
  if (!target.isCurrent()) {
    req.log.log("[usePdfRenderer] Stale load detected, dropping");
    return "stale";
  }
  if (!target.isMounted()) {
    req.log.warn("[usePdfRenderer] Component unmounted during load");
    return "stale";
  }
  target.showPage(target.makeTexture(image, zoom), zoom);
  return "page";
}
