// What the page canvas is given: plain values and callbacks, so that any store can drive it.
import type { Texture } from "pixi.js";
import type { PageBox } from "./pageBox";
import type { ImageFetcher } from "./pageImageFetch";
import type { ResolvedTheme } from "./pageFilter";
import type { SceneLayers } from "./scene/pixiScene";
import type { ViewTransform, WorldRect } from "./viewTransform";

export type InvokeFn = <T = unknown>(command: string, args: Record<string, unknown>) => Promise<T>;

/** One redraw pass, handed to whoever draws markups. */
export interface RedrawPass {
  layers: SceneLayers;
  view: ViewTransform;
  /** The world rectangle on screen. */
  visibleWorld: WorldRect;
  scaleChanged: boolean;
  pageChanged: boolean;
}

export interface CanvasInputs {
  /** The PDF shown, or null for none. */
  documentId: string | null;
  pageIndex: number;
  pageCount: number;
  isPageDeleted?: (index: number) => boolean;
  /** False until the PDF's `open_file` has answered: no page image is asked for before. */
  documentReady?: boolean;
  /** Applied at start and whenever it changes; the canvas' own moves are reported through
   * `onViewChange`. */
  view?: ViewTransform;
  onViewChange?: (view: ViewTransform) => void;
  invoke: InvokeFn;
  /** The page box in PDF points; defaults to `get_page_dimensions` through `invoke`. */
  getPageDimensions?: (documentId: string, pageIndex: number) => Promise<PageBox>;
  /** A `korvanel` scheme route as a URL; defaults to the shell's. */
  schemeUrl?: (route: string) => string;
  fetcher?: ImageFetcher;
  theme?: ResolvedTheme;
  monochrome?: boolean;
  /** The markup page id whose visible markups `get_visible_markups` is asked for in each pass. */
  markupPageId?: string;
  onVisibleMarkups?: (answer: unknown) => void;
  /** A redraw pass: markups dirty since the last one, or all after a zoom, are drawn here. */
  onRedraw?: (pass: RedrawPass) => void;
  /** Every frame, just before it is drawn: for overlays kept in screen coordinates. */
  onFrame?: (frame: { layers: SceneLayers; view: ViewTransform; screen: { width: number; height: number }; dpr: number }) => void;
  onLoadingChange?: (loading: boolean) => void;
  /** A failure the user must see (a toast). */
  onError?: (message: string) => void;
  /** The first frame showing a freshly loaded page has been drawn. */
  onPageShown?: (documentId: string, pageIndex: number) => void;
  /** The scene started (its layers, texture limit, size in CSS pixels and a texture upload), or
   * went (null) before a restart or unmount. */
  onSceneChange?: (scene: { layers: SceneLayers; maxTextureSize: number; screen(): { width: number; height: number }; upload(texture: Texture): void } | null) => void;
  /** The neighbours of a shown page are in the native cache. */
  onPrefetched?: (documentId: string, pages: number[]) => void;
}
