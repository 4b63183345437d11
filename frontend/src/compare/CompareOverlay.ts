// The comparison on the page canvas: whenever comparing, its target, the current page or the
// project change, both pages are loaded at once into the compare layer, first as images fitted
// to the screen, then in the sharper tiles the view needs; older loads are aborted and their
// results dropped by a load number. Styling follows every state change.
import type { Sprite, Texture } from 'pixi.js';
import type { PageBox } from '../canvas/pageBox';
import type { ImageFetcher } from '../canvas/pageImageFetch';
import { makeRgbaTexture, destroyTexture, type SceneLayers } from '../canvas/scene/pixiScene';
import type { ViewTiles, ViewTilesFrame } from '../canvas/viewTiles';
import type { Size } from '../canvas/viewTransform';
import { RGBA_MAX_SIDE } from '../canvas/constants';
import { canvasPixelRatio } from '../canvas/pixelRatio';
import type { PageId } from '../markups/types';
import { parsePageId } from '../project/pageIds';
import { CompareLayerView } from './compareLayerView';
import { loadComparePage, type LoadedComparePage, type TextureMaker } from './compareLoader';
import { compareTiles, type CompareTile } from './compareTiles';
import { overlayFrame } from './overlayFrame';
import type { CompareState } from './compareState';
import { BASE_COLOUR, OVERLAY_COLOUR, type Rgb } from './recolourBody';
import type { Recolourer } from './recolourClient';

const TAG = '[useCompareOverlay]';
/** Texture side and pieces shown per frame: the first frame drawing a texture finishes its upload
 * (in software WebGL the frame's commit waits for it), so a large image shows in pieces over a
 * few frames. */
const UPLOAD_SIDE = 2048;
const UPLOADS_PER_FRAME = 2;

export interface CompareScene {
  layers: SceneLayers;
  /** The graphics card's MAX_TEXTURE_SIZE. */
  maxTextureSize: number;
  /** The canvas in CSS pixels. */
  screen(): Size;
  /** Sends a texture to the graphics card ahead of the frame that draws it. */
  upload(texture: Texture): void;
}

export interface CompareInputs {
  compare: CompareState;
  currentPageId: PageId | null;
  projectId: string | null;
}

export interface CompareOverlayDeps {
  fetcher: ImageFetcher;
  url(route: string): string;
  pageBox(documentId: string, pageIndex: number): Promise<PageBox>;
  recolour: Recolourer;
  requestRender(): void;
  viewScale(): number;
  onLoadingChange(loading: boolean): void;
  onError(message: string): void;
  log: Pick<Console, 'log' | 'error' | 'warn'>;
}

/** Each page's textures go to the graphics card as soon as that page arrives, so that the frame
 * showing both draws without uploading. */
const texturesFor = (scene: CompareScene): TextureMaker<Texture> => ({
  make: (p) => {
    const texture = makeRgbaTexture({ pixels: p.pixels, width: p.width, height: p.height, stride: p.width * 4 }, false);
    scene.upload(texture);
    return texture;
  },
  destroy: destroyTexture,
});

function loadKey(i: CompareInputs): string {
  return JSON.stringify([i.compare.active, i.compare.targetPageId, i.currentPageId, i.projectId]);
}

export class CompareOverlay {
  private scene: CompareScene | null = null;
  private view: CompareLayerView | null = null;
  private inputs: CompareInputs | null = null;
  private key: string | null = null;
  private loadNumber = 0;
  private abort: AbortController | null = null;
  private loading = false;
  /** The view tiles of the base and the overlay page once their first images are shown. */
  private tiles: { base: ViewTiles<CompareTile>; overlay: ViewTiles<CompareTile> } | null = null;
  /** The view scale the markers were last sized for. */
  private styledScale: number | null = null;

  constructor(private readonly deps: CompareOverlayDeps) {}

  get isCompareLoading(): boolean {
    return this.loading;
  }

  /** A new scene (or none after a teardown, which destroyed the old layer's content with it). */
  setScene(scene: CompareScene | null): void {
    this.stopLoad();
    this.scene = scene;
    this.view = scene ? new CompareLayerView(scene.layers.compare) : null;
    this.key = null;
    if (this.inputs) this.update(this.inputs);
  }

  update(inputs: CompareInputs): void {
    this.inputs = inputs;
    if (!this.scene) return;
    const key = loadKey(inputs);
    if (key !== this.key) {
      this.key = key;
      this.reload(inputs);
    }
    this.restyle();
  }

  /** Styling from the state, and a frame to show it. */
  restyle(): void {
    if (this.style()) this.deps.requestRender();
  }

  /** After the view moved: the markers keep their screen size. The view's move draws its own
   * frame, and asking for another would drop the markups' pan texture on every frame. */
  viewChanged(): void {
    if (this.deps.viewScale() !== this.styledScale) this.style();
  }

  private style(): boolean {
    if (!this.view || !this.inputs) return false;
    this.styledScale = this.deps.viewScale();
    this.view.style(this.inputs.compare, this.styledScale);
    return true;
  }

  /** Every frame the canvas draws: the tiles each visible page needs for it. */
  onFrame(frame: ViewTilesFrame): void {
    const compare = this.inputs?.compare;
    if (!this.tiles || !compare) return;
    if (compare.showBase) this.tiles.base.onFrame(frame);
    if (compare.showOverlay) this.tiles.overlay.onFrame(overlayFrame(frame, compare.transform));
  }

  dispose(): void {
    this.stopLoad();
    if (this.scene) {
      this.scene.layers.page.visible = true;
      this.view?.clear();
    }
    this.scene = null;
    this.view = null;
  }

  private setLoading(loading: boolean): void {
    if (this.loading === loading) return;
    this.loading = loading;
    this.deps.onLoadingChange(loading);
  }

  /** Leaves the current load: aborted, its number retired, the flag cleared. */
  private stopLoad(): void {
    this.tiles?.base.clear();
    this.tiles?.overlay.clear();
    this.tiles = null;
    this.abort?.abort();
    this.abort = null;
    this.loadNumber++;
    this.setLoading(false);
  }

  private reload(inputs: CompareInputs): void {
    this.stopLoad();
    const scene = this.scene!;
    const view = this.view!;
    const { active, targetPageId } = inputs.compare;
    const base = inputs.currentPageId ? parsePageId(inputs.currentPageId) : null;
    const overlay = targetPageId ? parsePageId(targetPageId) : null;
    if (!active || !base || !overlay || targetPageId === inputs.currentPageId) {
      scene.layers.page.visible = true;
      scene.layers.compare.visible = false;
      view.clear();
      this.deps.requestRender();
      return;
    }
    scene.layers.page.visible = false;
    scene.layers.compare.visible = true;
    this.setLoading(true);
    const number = this.loadNumber;
    const abort = new AbortController();
    this.abort = abort;
    const maxTextureSide = Math.min(RGBA_MAX_SIDE, UPLOAD_SIDE, scene.maxTextureSize);
    const load = (page: { documentId: string; pageIndex: number }, colour: Rgb) =>
      loadComparePage(
        {
          fetcher: this.deps.fetcher,
          url: (r) => this.deps.url(r),
          documentId: page.documentId,
          pageIndex: page.pageIndex,
          pageBox: () => this.deps.pageBox(page.documentId, page.pageIndex),
          screen: scene.screen(),
          dpr: canvasPixelRatio(),
          colour,
          recolour: this.deps.recolour,
          maxTextureSide,
          signal: abort.signal,
        },
        texturesFor(scene),
      );
    const loads = [load(base, BASE_COLOUR), load(overlay, OVERLAY_COLOUR)];
    void Promise.allSettled(loads).then((results) => {
      const pages = results.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []));
      const current = number === this.loadNumber && this.scene === scene && !abort.signal.aborted;
      if (!current || pages.length < 2) {
        for (const p of pages) p.textures.forEach((t) => destroyTexture(t.texture));
        if (current) this.failed(results.find((r): r is PromiseRejectedResult => r.status === 'rejected')!.reason);
        return;
      }
      const [basePage, overlayPage] = pages as LoadedComparePage<Texture>[];
      const hidden = view.fill(basePage, overlayPage);
      this.tiles = {
        base: this.pageTiles(view, 'base', base, basePage, BASE_COLOUR, maxTextureSide),
        overlay: this.pageTiles(view, 'overlay', overlay, overlayPage, OVERLAY_COLOUR, maxTextureSide),
      };
      this.restyle();
      this.showPieces(number, hidden);
    });
  }

  private pageTiles(view: CompareLayerView, which: 'base' | 'overlay', page: { documentId: string; pageIndex: number }, loaded: LoadedComparePage<Texture>, colour: Rgb, maxTextureSide: number): ViewTiles<CompareTile> {
    const tiles = compareTiles({
      fetcher: this.deps.fetcher,
      url: (r) => this.deps.url(r),
      recolour: this.deps.recolour,
      colour,
      maxTextureSide,
      layer: () => view.pageLayer(which),
      requestRender: () => this.deps.requestRender(),
      log: this.deps.log,
      onError: (m) => this.deps.onError(m),
    });
    tiles.setPage({ documentId: page.documentId, pageIndex: page.pageIndex, box: loaded.box, floorZoom: loaded.zoom });
    return tiles;
  }

  /** Shows a few pieces a frame; the load is done once all are up. */
  private showPieces(number: number, hidden: Sprite[]): void {
    if (number !== this.loadNumber) return;
    for (const sprite of hidden.splice(0, UPLOADS_PER_FRAME)) if (!sprite.destroyed) sprite.visible = true;
    this.deps.requestRender();
    if (hidden.length) requestAnimationFrame(() => this.showPieces(number, hidden));
    else this.setLoading(false);
  }

  private failed(error: unknown): void {
    this.deps.log.error(`${TAG} Failed to load compare overlay`, error);
    this.deps.onError('Failed to load compare overlay');
    this.view?.clear();
    this.setLoading(false);
    this.deps.requestRender();
  }
}
