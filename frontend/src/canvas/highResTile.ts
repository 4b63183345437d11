// The sharper tile of the visible area laid over the page image while zoomed in. It is fetched
// only after the view has been still for a moment, one request at a time; a newer view aborts
// the older request and a sequence number drops answers that arrive late.
import { HIGH_RES_DELAY_MS, HIGH_RES_MIN_SCALE, PAGE_ZOOM } from "./constants";
import { fetchImage, isAbort, type ImageFetcher } from "./pageImageFetch";
import type { CanvasLog } from "./pageLoader";
import type { PageBox } from "./pageBox";
import { responseBytes } from "./responseBytes";
import { readRgbaBody, type RgbaPixels } from "./rgbaBody";
import { tileImageRoute } from "./routes";
import { sameView, type Size, type ViewTransform } from "./viewTransform";
import { viewportTile } from "./viewportTile";

export interface HighResFrame {
  view: ViewTransform;
  /** CSS pixels. */
  screen: Size;
  dpr: number;
}

/** World placement of a viewport tile inside the page layer. */
export interface TilePlacement {
  scale: number;
  x: number;
  y: number;
}

export interface HighResDeps<T> {
  fetcher: ImageFetcher;
  url(route: string): string;
  /** True while the page layer shows a page image or tiles. */
  hasContent(): boolean;
  makeTexture(image: RgbaPixels): T;
  /** Puts the tile on top of the page layer. */
  showTile(tile: T, at: TilePlacement): void;
  destroyTile(tile: T): void;
  log: CanvasLog;
  toast(message: string): void;
}

interface PageRef {
  documentId: string;
  pageIndex: number;
  box: PageBox | null;
}

export class HighResTileController<T> {
  private seq = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private inFlight: AbortController | null = null;
  private shown: { url: string; tile: T } | null = null;
  private lastView: ViewTransform | null = null;
  private frame: HighResFrame | null = null;
  private page: PageRef | null = null;

  constructor(private readonly deps: HighResDeps<T>) {}

  /** A new page (or none): drops the tile, its request and its timer. The box arrives later. */
  setPage(documentId: string | null, pageIndex: number, box?: Promise<PageBox>): void {
    this.reset();
    this.seq = 0;
    this.lastView = null;
    if (documentId === null) {
      this.page = null;
      return;
    }
    const page: PageRef = { documentId, pageIndex, box: null };
    this.page = page;
    box?.then(
      (b) => {
        page.box = b;
      },
      (e) => this.deps.log.warn("[HighRes] Failed to load page dimensions", e),
    );
  }

  /** Called for every frame drawn. */
  onFrame(frame: HighResFrame): void {
    this.frame = frame;
    const eligible = frame.view.scale >= HIGH_RES_MIN_SCALE && this.deps.hasContent();
    const changed = this.lastView === null || !sameView(this.lastView, frame.view);
    const idleWithoutTile = eligible && !this.shown && !this.timer && !this.inFlight;
    if (!changed && !idleWithoutTile) return;
    this.lastView = { ...frame.view };
    const seq = ++this.seq;
    this.cancelTimer();
    this.abortFetch();
    if (!eligible || changed) this.destroyShown();
    if (!eligible) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.inFlight && this.seq === seq) void this.fetch(seq);
    }, HIGH_RES_DELAY_MS);
  }

  /** The tile on screen, for tests and the canvas' own checks. */
  get shownUrl(): string | null {
    return this.shown?.url ?? null;
  }

  dispose(): void {
    this.reset();
    this.page = null;
  }

  private reset(): void {
    this.cancelTimer();
    this.abortFetch();
    this.destroyShown();
  }

  private cancelTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private abortFetch(): void {
    this.inFlight?.abort();
    this.inFlight = null;
  }

  private destroyShown(): void {
    if (this.shown) this.deps.destroyTile(this.shown.tile);
    this.shown = null;
  }

  private async fetch(seq: number): Promise<void> {
    const { page, frame, deps } = this;
    if (!page?.box || !frame || !deps.hasContent()) return;
    const tile = viewportTile(frame.view, frame.screen, frame.dpr, page.box);
    if (!tile) return;
    const url = deps.url(tileImageRoute(page.documentId, page.pageIndex, tile.zoom, tile.rect));
    if (this.shown?.url === url) return;
    this.abortFetch();
    const request = new AbortController();
    this.inFlight = request;
    try {
      const res = await fetchImage(deps.fetcher, url, "Tile fetch failed: ", request.signal);
      if (this.seq !== seq) {
        deps.log.log(`[HighRes] Dropping stale tile response (seq ${seq})`);
        return;
      }
      const image = readRgbaBody(await responseBytes(res), "RGBA tile");
      if (this.seq !== seq || request.signal.aborted || !deps.hasContent()) return;
      const texture = deps.makeTexture(image);
      this.destroyShown();
      this.shown = { url, tile: texture };
      const [x0, y0] = page.box;
      deps.showTile(texture, {
        scale: PAGE_ZOOM / tile.zoom,
        x: (tile.rect.x - x0) * PAGE_ZOOM,
        y: (tile.rect.y - y0) * PAGE_ZOOM,
      });
    } catch (e) {
      if (isAbort(e)) return;
      deps.log.error("[HighRes] Tile load failed", e);
      deps.toast("Failed to load high-resolution tile");
    } finally {
      if (this.inFlight === request) this.inFlight = null;
    }
  }
}
