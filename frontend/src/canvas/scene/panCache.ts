// While the view moves, the markups and labels layers are drawn from one texture of themselves,
// rendered at the view's scale and the device pixel ratio, instead of thousands of shapes a
// frame. The texture is made at the first frame that moves the view; panning shows it as it is,
// zooming shows it scaled until the view settles. It is dropped when their content changes (the
// host calls `invalidate`) and once the view has been still for a moment, so a still view is
// drawn directly at its own scale, sharp to the pixel. A texture that would be too large (zoomed
// far in) is never made: there the layers' children off screen are culled instead.
import type { Size, ViewTransform } from "../viewTransform";

/** What the cache needs of a layer (a PixiJS container). */
export interface CacheableLayer {
  readonly destroyed: boolean;
  getLocalBounds(): { width: number; height: number };
  cacheAsTexture(options: false | { resolution: number; antialias: boolean }): void;
}

/** Skipping the layers' children that are off screen. */
export interface LayerCulling {
  /** Marks what lies wholly outside the screen; true when anything does. */
  cull(screen: Size): boolean;
  /** Marks everything drawable again. */
  uncull(): void;
}

/** Largest side and area in texels of a cached layer. */
const MAX_SIDE = 8192;
const MAX_TEXELS = 24_000_000;
/** Stillness after which the layers are drawn directly again. */
export const PAN_CACHE_IDLE_MS = 200;

export class PanCache {
  private cachedScale: number | null = null;
  private last: ViewTransform | null = null;
  private idle: ReturnType<typeof setTimeout> | null = null;
  private culled = false;

  constructor(
    private readonly layers: readonly CacheableLayer[],
    /** Asks for a frame (after the cache was dropped at rest). */
    private readonly requestRender: () => void,
    private readonly culling: LayerCulling,
  ) {}

  get cached(): boolean {
    return this.cachedScale !== null;
  }

  /** Before each frame is drawn with `view` on a screen of `screen` CSS pixels. */
  beforeFrame(view: ViewTransform, screen: Size, dpr: number): void {
    const moved = this.last !== null && (this.last.scale !== view.scale || this.last.x !== view.x || this.last.y !== view.y);
    this.last = { ...view };
    if (moved) this.restartIdle();
    if (moved && this.cachedScale === null) this.tryCache(view.scale * dpr);
    if (this.cachedScale === null) this.cull(screen);
  }

  /** The layers' content changed: drawn directly until the next pan. */
  invalidate(): void {
    this.drop();
  }

  dispose(): void {
    if (this.idle) clearTimeout(this.idle);
    this.idle = null;
    this.drop();
  }

  private tryCache(resolution: number): void {
    const sizes = this.layers.map((l) => l.getLocalBounds());
    const fits = sizes.every((b) => {
      const w = Math.ceil(b.width * resolution), h = Math.ceil(b.height * resolution);
      return w <= MAX_SIDE && h <= MAX_SIDE && w * h <= MAX_TEXELS;
    });
    if (!fits) return;
    this.uncull();
    for (const l of this.layers) l.cacheAsTexture({ resolution, antialias: true });
    this.cachedScale = this.last!.scale;
  }

  private drop(): void {
    if (this.cachedScale === null) return;
    this.cachedScale = null;
    for (const l of this.layers) if (!l.destroyed) l.cacheAsTexture(false);
  }

  private restartIdle(): void {
    if (this.idle) clearTimeout(this.idle);
    this.idle = setTimeout(() => {
      this.idle = null;
      if (this.cachedScale === null) return;
      this.drop();
      this.requestRender();
    }, PAN_CACHE_IDLE_MS);
  }

  private cull(screen: Size): void {
    this.culled = this.culling.cull(screen);
  }

  private uncull(): void {
    if (!this.culled) return;
    this.culling.uncull();
    this.culled = false;
  }
}
