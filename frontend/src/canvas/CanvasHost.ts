// The page canvas without its framework: starts and restarts the WebGL scene in a container
// element, loads the current page, keeps the view transform, and draws only when asked.
import type { Sprite, Texture } from "pixi.js";
import { schemeUrl as shellSchemeUrl } from "../shell";
import { clearCanvasFit, setCanvasFit } from "./canvasFit";
import type { CanvasInputs, RedrawPass } from "./canvasProps";
import { ViewsOverTime } from "./viewsOverTime";
import { FIRST_IMAGE_FRAME_HOLD_MS, FOLLOW_UP_FRAME_LIMIT_MS, PAGE_ZOOM } from "./constants";
import { afterNextFrame, FrameHold, FrameScheduler, latestOnly } from "./frameScheduler";
import { HighResTileController } from "./highResTile";
import type { PageBox } from "./pageBox";
import { pageFilterMatrix } from "./pageFilter";
import { canvasPixelRatio } from "./pixelRatio";
import type { ImageFetcher } from "./pageImageFetch";
import { loadPageImage, type CanvasLog, type PageLoadTarget } from "./pageLoader";
import { neighbourPages, prefetchSteps } from "./prefetch";
import { pageBoxSize } from "./pageBox";
import { firstImageZoom, imageFitsBox } from "./firstImage";
import { forgetPageBox, knownPageBox, takeFirstImage } from "./firstPageBox";
import { isGrey, readRgbaBody } from "./rgbaBody";
import { pageImageRoute } from "./routes";
import { ViewTiles } from "./viewTiles";
import { makeGreyTexture } from "./scene/greyPage";
import { PanCache } from "./scene/panCache";
import { PixiScene, destroyTexture, makeRgbaTexture, type SceneLayers } from "./scene/pixiScene";
import { attachViewInput } from "./scene/viewInput";
import { fitView, sameView, visibleWorldRect, type Size, type ViewTransform } from "./viewTransform";

const log: CanvasLog = console;
const browserFetch: ImageFetcher = (url, init) => fetch(url, init);

/** The page box that came with the open does not fit the page's image. */
class StaleBoxError extends Error {}

function pageKey(p: CanvasInputs): string | null {
  return p.documentId !== null && p.documentReady !== false ? `${p.documentId}:${p.pageIndex}` : null;
}

export class CanvasHost {
  private scene: PixiScene | null = null;
  private starting = false;
  private disposed = false;
  private view: ViewTransform = { scale: 1, x: 0, y: 0 };
  private readonly shownViews = new ViewsOverTime();
  /** The page the view shows: the one whose load fitted it; null from a turn to another page on. */
  private viewPage: string | null = null;
  private currentUrl: string | null = null;
  private loadedKey: string | null = null;
  private loading = false;
  private shownPending: { documentId: string; pageIndex: number } | null = null;
  private readonly renderer = new FrameScheduler(() => this.renderFrame());
  private readonly culler = new FrameScheduler(() => this.cullVisibleMarkups());
  private readonly frameHold = new FrameHold(FIRST_IMAGE_FRAME_HOLD_MS, () => this.renderer.schedule());
  private readonly highRes: HighResTileController<Texture>;
  private readonly tileSprites = new Map<Texture, Sprite>();
  private readonly viewTiles: ViewTiles<Texture>;
  private readonly viewTileSprites = new Map<Texture, Sprite>();
  private readonly detachInput: () => void;
  private stopWatching: (() => void) | null = null;
  private panCache: PanCache | null = null;
  private lastCull: { page: string | null; scale: number } = { page: null, scale: NaN };
  private readonly askVisible = latestOnly(
    (args: Record<string, unknown>) => this.props.invoke("get_visible_markups", args),
    (answer) => this.props.onVisibleMarkups?.(answer),
    (e) => log.warn("[CanvasMap] get_visible_markups failed:", e),
  );

  constructor(
    private readonly container: HTMLElement,
    private props: CanvasInputs,
  ) {
    this.highRes = new HighResTileController<Texture>({
      fetcher: (url, init) => this.fetcher(url, init),
      url: (route) => this.url(route),
      hasContent: () => this.scene?.hasContent() ?? false,
      makeTexture: (image) => makeRgbaTexture(image, false),
      showTile: (texture, at) => {
        this.tileSprites.set(texture, this.scene!.showViewportTile(texture, at));
        this.frame();
      },
      destroyTile: (texture) => {
        const sprite = this.tileSprites.get(texture);
        this.tileSprites.delete(texture);
        if (sprite && !sprite.destroyed) this.scene?.destroyViewportTile(sprite);
        else if (!sprite) destroyTexture(texture);
        this.frame();
      },
      log,
      toast: (m) => this.props.onError?.(m),
    });
    this.viewTiles = new ViewTiles<Texture>({
      fetcher: (url, init) => this.fetcher(url, init),
      url: (route) => this.url(route),
      makeTexture: (body) => {
        const image = readRgbaBody(body, "RGBA tile");
        return { tile: makeRgbaTexture(image, false), width: image.width, height: image.height };
      },
      showTile: (texture, at) => {
        const sprite = this.scene?.addTile(texture, at);
        if (sprite) this.viewTileSprites.set(texture, sprite);
        this.frame();
      },
      destroyTile: (texture) => {
        const sprite = this.viewTileSprites.get(texture);
        this.viewTileSprites.delete(texture);
        if (sprite && !sprite.destroyed) sprite.destroy({ texture: true, textureSource: true });
        else if (!sprite) destroyTexture(texture);
        this.frame();
      },
      log,
      failure: { tag: "[usePdfRenderer]", message: "Failed to load PDF page" },
      onError: (m) => this.props.onError?.(m),
    });
    if (props.view) this.view = { ...props.view };
    this.shownViews.record(this.view, performance.now(), null); // of no page until one is fitted
    this.detachInput = attachViewInput(container, { getView: () => this.view, setView: (v, at) => this.setView(v, at), fit: () => this.fitToScreen() });
    void this.start();
  }

  /** New inputs: reloads only when the document, the page or its readiness changed. */
  update(next: CanvasInputs): void {
    const prev = this.props;
    this.props = next;
    if (next.view && !(prev.view && sameView(prev.view, next.view))) this.setView(next.view);
    if (prev.theme !== next.theme || prev.monochrome !== next.monochrome) {
      this.panCache?.invalidate();
      this.applyFilter();
      this.lastCull.page = null;
      this.culler.schedule();
    }
    if (pageKey(next) !== this.loadedKey) void this.loadPage();
  }

  get layers(): SceneLayers | null {
    return this.scene?.layers ?? null;
  }

  get isLoading(): boolean {
    return this.loading;
  }

  /** True while the markups and labels are drawn from their pan texture. */
  get isPanCached(): boolean {
    return this.panCache?.cached ?? false;
  }

  getView(): ViewTransform {
    return { ...this.view };
  }

  /** The view of `page` (`documentId:pageIndex`, null for none) shown at `time` (an event's
   * timeStamp), the current one when nothing older is known; null when the view shown then was
   * not of that page: another page's, or one from before the page was first fitted. */
  viewAt(time: number, page: string | null): ViewTransform | null {
    const shown = this.shownViews.at(time) ?? { view: this.view, page: this.viewPage };
    return shown.page === page ? { ...shown.view } : null;
  }

  /** `at`: when the input that moved the view happened (now when the view moved by itself). */
  setView(view: ViewTransform, at = performance.now()): void {
    if (sameView(view, this.view)) return;
    this.view = { ...view };
    this.shownViews.record(view, at, this.viewPage);
    this.props.onViewChange?.(this.getView());
    this.frame();
    this.culler.schedule();
  }

  fitToScreen(): void {
    try {
      const content = this.scene?.contentSize();
      const fitted = content && fitView(content, this.scene!.screen);
      if (fitted) this.setView(fitted);
    } catch (e) {
      log.error("[CanvasMap] fitToScreen error:", e);
    }
  }

  /** One redraw pass on the next animation frame, however often it is asked. Whatever changes
   * the markups or labels layers asks for one (or for a frame): the layers are then drawn
   * directly, not from the texture they are panned with. */
  scheduleCullVisibleMarkups(): void {
    this.panCache?.invalidate();
    this.culler.schedule();
  }

  /** One frame on the next animation frame, however often it is asked. */
  requestRender(): void {
    this.panCache?.invalidate();
    this.frame();
  }

  private frame(): void {
    if (!this.frameHold.hold()) this.renderer.schedule();
  }

  dispose(): void {
    this.disposed = true;
    this.detachInput();
    this.renderer.dispose();
    this.culler.dispose();
    this.frameHold.stop();
    this.teardown();
  }

  // ---- start and restart

  private async start(): Promise<void> {
    if (this.disposed || this.scene || this.starting) return;
    this.starting = true;
    for (const stale of Array.from(this.container.querySelectorAll("canvas"))) {
      log.warn("[useCanvasInit] Removing stale canvas from container");
      stale.remove();
    }
    let scene: PixiScene;
    try {
      scene = await PixiScene.create(this.containerSize(), canvasPixelRatio());
    } catch (e) {
      this.starting = false;
      log.error("[useCanvasInit] Failed to start the renderer", e);
      this.props.onError?.("Failed to start the page canvas");
      return;
    }
    this.starting = false;
    if (this.disposed) return scene.destroy();
    if (this.scene) {
      log.warn("[useCanvasInit] App already set by parallel init, destroying duplicate");
      return scene.destroy();
    }
    this.scene = scene;
    setCanvasFit(this, scene.screen, canvasPixelRatio(), scene.drawsGrey);
    this.panCache = new PanCache([scene.layers.markups, scene.layers.labels], () => this.frame(), scene.markupCulling);
    scene.canvas.style.display = "block";
    this.container.prepend(scene.canvas);
    this.applyFilter();
    this.props.onSceneChange?.({ layers: scene.layers, maxTextureSize: scene.maxTextureSize(), screen: () => scene.screen, upload: (t) => scene.upload(t) });
    this.stopWatching = this.watch(scene);
    this.lastCull.page = null;
    this.culler.schedule();
    this.loadedKey = null;
    void this.loadPage();
  }

  private watch(scene: PixiScene): () => void {
    const resize = new FrameScheduler(() => {
      const size = this.containerSize();
      if (!size.width || !size.height || this.scene !== scene) return;
      scene.resize(size);
      setCanvasFit(this, scene.screen, canvasPixelRatio(), scene.drawsGrey);
      this.culler.schedule();
      this.frame();
    });
    const observer = new ResizeObserver(() => resize.schedule());
    observer.observe(this.container);
    const onLost = (e: Event) => {
      e.preventDefault();
      log.warn("[useCanvasInit] WebGL context lost");
      this.restart();
    };
    const onRestored = () => {
      log.log("[useCanvasInit] WebGL context restored");
      this.restart();
    };
    const dpr = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const onDpr = () => {
      log.log("[useCanvasInit] DPR changed, re-initializing renderer");
      this.restart();
    };
    scene.canvas.addEventListener("webglcontextlost", onLost);
    scene.canvas.addEventListener("webglcontextrestored", onRestored);
    dpr.addEventListener("change", onDpr);
    return () => {
      resize.dispose();
      observer.disconnect();
      scene.canvas.removeEventListener("webglcontextlost", onLost);
      scene.canvas.removeEventListener("webglcontextrestored", onRestored);
      dpr.removeEventListener("change", onDpr);
    };
  }

  private restart(): void {
    this.teardown();
    void this.start();
  }

  private teardown(): void {
    this.frameHold.stop();
    this.stopWatching?.();
    this.stopWatching = null;
    this.highRes.dispose();
    this.tileSprites.clear();
    this.viewTiles.clear();
    this.viewTileSprites.clear();
    this.panCache?.dispose();
    this.panCache = null;
    this.currentUrl = null;
    if (this.scene) this.props.onSceneChange?.(null);
    clearCanvasFit(this);
    this.scene?.destroy();
    this.scene = null;
  }

  private containerSize(): Size {
    return { width: this.container.clientWidth, height: this.container.clientHeight };
  }

  // ---- page loading

  private url(route: string): string {
    return (this.props.schemeUrl ?? shellSchemeUrl)(route);
  }

  private fetcher: ImageFetcher = (url, init) => (this.props.fetcher ?? browserFetch)(url, init);

  /** The page box, and whether it is the one that came with the open (to be checked against
   * the page's image). */
  private pageBox(documentId: string, pageIndex: number): { box: Promise<PageBox>; fromOpen: boolean } {
    const { getPageDimensions, invoke } = this.props;
    if (getPageDimensions) return { box: getPageDimensions(documentId, pageIndex), fromOpen: false };
    const known = knownPageBox(documentId, pageIndex);
    if (known) return { box: Promise.resolve(known), fromOpen: true };
    return { box: invoke<PageBox>("get_page_dimensions", { id: documentId, pageIdx: pageIndex }), fromOpen: false };
  }

  /** From now on the view is of `page`. */
  private viewShows(page: string | null): void {
    if (page === this.viewPage) return;
    this.viewPage = page;
    this.shownViews.record(this.view, performance.now(), page);
  }

  private setLoading(loading: boolean): void {
    if (this.loading === loading) return;
    this.loading = loading;
    this.props.onLoadingChange?.(loading);
  }

  private clearPage(): void {
    this.currentUrl = null;
    this.panCache?.invalidate();
    this.highRes.setPage(null, 0);
    this.viewTiles.setPage(null);
    this.scene?.clearPage();
    this.setLoading(false);
    this.frame();
  }

  private async loadPage(): Promise<void> {
    const scene = this.scene;
    if (!scene) return; // loaded once the scene is ready
    const props = this.props;
    const key = pageKey(props);
    this.loadedKey = key;
    const { documentId, pageIndex, pageCount } = props;
    // A reload of the page shown (its PDF opened again) keeps its view.
    if (key !== null && key !== this.viewPage) this.viewShows(null);
    if (key === null || documentId === null) {
      this.frameHold.stop(); // only a page image on its way holds frames back
      this.clearPage();
      // A PDF still being opened shows as loading, not as an empty canvas.
      return this.setLoading(documentId !== null);
    }
    if (!Number.isInteger(pageIndex) || pageIndex < 0 || pageIndex >= pageCount) {
      // A damaged PDF opens with no pages: its one listed page has nothing to show.
      log.warn("[usePdfRenderer] Page index out of range:", pageIndex);
      this.props.onError?.("Failed to load PDF page");
      this.frameHold.stop();
      this.viewShows(key); // nothing to fit: the view stands for the page as it is
      return this.clearPage();
    }
    const url = this.url(pageImageRoute(documentId, pageIndex));
    this.frameHold.start();
    this.clearPage();
    this.currentUrl = url;
    this.setLoading(true);
    const { box, fromOpen } = this.pageBox(documentId, pageIndex);
    box.catch(() => {}); // reported where it is used
    this.highRes.setPage(documentId, pageIndex, box);
    const isCurrent = () => this.currentUrl === url && this.scene === scene;
    let worldSize: Size = { width: 0, height: 0 };
    let checkBox: PageBox | null = null;
    const target: PageLoadTarget<Texture> = {
      isCurrent,
      isMounted: () => !this.disposed,
      // The first image is drawn at about its own size; the zoom-3 image also smaller.
      makeTexture: (image, zoom) => {
        if (checkBox && !imageFitsBox(image, checkBox, zoom)) throw new StaleBoxError();
        return isGrey(image) ? makeGreyTexture(image) : makeRgbaTexture(image, zoom >= PAGE_ZOOM);
      },
      showPage: (t) => {
        // Its pixels are whole, the page's points need not be: stretched to the page exactly.
        scene.showPage(t, worldSize);
        this.frame();
      },
    };
    const req = {
      fetcher: this.fetcher,
      url: (r: string) => this.url(r),
      documentId,
      pageIndex,
      log,
    };
    // The zoom-3 image is rendered on a worker before it is asked for: drawn by the window's
    // thread it would hold the window for up to a second on a large sheet. The first image is
    // not: it is small, and the round trip would come before the first pixels.
    const warmedReq = {
      ...req,
      warm: (zoom: number) => this.props.invoke("prefetch_pages", { id: documentId, pages: [pageIndex], zoom }),
    };
    try {
      const pageBox = await box;
      if (!isCurrent()) return;
      if (fromOpen) checkBox = pageBox;
      const size = pageBoxSize(pageBox);
      worldSize = { width: size.width * PAGE_ZOOM, height: size.height * PAGE_ZOOM };
      const first = firstImageZoom(pageBox, scene.screen, canvasPixelRatio());
      // A page without colour comes grey (a quarter of the bytes to hand over and upload), one
      // with colour as runs of equal pixels (mostly white paper: a small part of the bytes).
      const bodies = first < PAGE_ZOOM ? { first: true as const, grey: scene.drawsGrey } : "rgba";
      // The image that came with the open (in the first image's body types), when it did at this
      // zoom, is not asked for again.
      const given = fromOpen && bodies !== "rgba" ? (zoom: number) => takeFirstImage(documentId, pageIndex, zoom) : undefined;
      let outcome = await loadPageImage({ ...req, given }, target, first, bodies);
      if (outcome === "stale" || !isCurrent()) return;
      const underTiles = outcome === "page" ? first : 0;
      if (outcome === "too-large") scene.showBacking(worldSize);
      this.setLoading(false);
      this.frameHold.stop(); // the frame drawn below draws everything held back
      this.shownPending = { documentId, pageIndex };
      this.fitToScreen();
      this.viewShows(key);
      // Drawn at once: waiting for the next animation frame costs up to a frame, far more
      // while the compositor is busy.
      this.renderer.runNow();
      this.lastCull.page = null;
      this.culler.schedule();
      // What follows is asked for once the frame that shows the first image has begun: asked in
      // this task, the requests hold that frame back.
      await afterNextFrame(FOLLOW_UP_FRAME_LIMIT_MS);
      if (!isCurrent()) return;
      this.prefetch(documentId, pageIndex, pageCount, scene.screen);
      // Asked for only now: asked together, the small image queues behind the large one.
      if (outcome === "page" && first < PAGE_ZOOM) outcome = await loadPageImage(warmedReq, target, PAGE_ZOOM);
      if (outcome !== "too-large" || !isCurrent()) return;
      log.warn("[usePdfRenderer] Full page render too large, falling back to tiled renderer");
      this.viewTiles.setPage({ documentId, pageIndex, box: pageBox, floorZoom: underTiles });
      this.frame();
    } catch (e) {
      if (!isCurrent()) return;
      if (e instanceof StaleBoxError) {
        // The file changed since it was opened: ask its box of the native side, once.
        log.warn("[usePdfRenderer] Page box from the open is stale, asking again");
        forgetPageBox(documentId);
        this.loadedKey = null;
        return void this.loadPage();
      }
      log.error("[usePdfRenderer] Failed to load PDF page texture", e);
      this.props.onError?.("Failed to load PDF page");
      this.setLoading(false);
      this.frameHold.stop();
      this.viewShows(key);
      this.frame(); // the emptied page layer: the previous page may still be on screen
    }
  }

  private prefetch(documentId: string, pageIndex: number, pageCount: number, screen: Size): void {
    const pages = neighbourPages(pageIndex, pageCount, this.props.isPageDeleted);
    if (!pages.length) return;
    // The neighbours' first images first, so the next page shows as quickly as this one did.
    const dpr = canvasPixelRatio();
    const warm = async () => {
      const firstZooms = await Promise.all(
        pages.map((i) => this.pageBox(documentId, i).box.then((box) => firstImageZoom(box, screen, dpr), () => null)),
      );
      for (const step of prefetchSteps(pages, firstZooms)) await this.props.invoke("prefetch_pages", { id: documentId, ...step });
    };
    warm().then(
      () => this.props.onPrefetched?.(documentId, pages),
      (e) => log.warn("[usePdfRenderer] Prefetch failed (non-critical):", e),
    );
  }

  // ---- drawing

  private applyFilter(): void {
    this.scene?.setFilterMatrix(pageFilterMatrix(this.props.theme ?? "light", this.props.monochrome ?? false));
    this.frame();
  }

  private renderFrame(): void {
    const scene = this.scene;
    if (!scene) return;
    const { main } = scene.layers;
    main.scale.set(this.view.scale);
    main.position.set(this.view.x, this.view.y);
    const dpr = canvasPixelRatio();
    this.panCache?.beforeFrame(this.view, scene.screen, dpr);
    this.props.onFrame?.({ layers: scene.layers, view: this.getView(), screen: scene.screen, dpr });
    scene.render();
    const shown = this.shownPending;
    this.shownPending = null;
    if (shown) this.props.onPageShown?.(shown.documentId, shown.pageIndex);
    // While the compare layer stands in for the page, the page's own sharper tiles wait.
    if (!scene.layers.page.visible) return;
    const frame = { view: this.view, screen: scene.screen, dpr };
    this.viewTiles.onFrame(frame);
    this.highRes.onFrame(frame);
  }

  private cullVisibleMarkups(): void {
    const scene = this.scene;
    if (!scene) return;
    const page = pageKey(this.props);
    const visibleWorld = visibleWorldRect(this.view, scene.screen);
    const pass: RedrawPass = {
      layers: scene.layers,
      view: this.getView(),
      visibleWorld,
      scaleChanged: this.view.scale !== this.lastCull.scale,
      pageChanged: page !== this.lastCull.page,
    };
    this.lastCull = { page, scale: this.view.scale };
    this.props.onRedraw?.(pass);
    if (this.props.markupPageId && this.props.onVisibleMarkups)
      this.askVisible({ pageId: this.props.markupPageId, ...visibleWorld });
    this.frame();
  }
}
