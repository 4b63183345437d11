import { Container, Graphics } from 'pixi.js';
import type { Point } from '../../geometry/types';
import type { ToolDefaults } from '../../markups/toolDefaults';
import type { MarkupData } from '../../markups/types';
import { planAutoCountOverlay } from '../autoCountOverlay';
import type { AutoCountCandidate } from '../autoCountOverlay';
import { planCurrentDrawing } from '../currentDrawing';
import type { QuantityText } from '../legendItems';
import { planMarkup } from '../markupPlan';
import type { DrawContext, MarkupSelection } from '../plan';
import { planSearchHighlights } from '../searchHighlights';
import type { HitQuad, ViewTransform } from '../searchHighlights';
import { Z_AUTOCOUNT_OVERLAY, Z_SEARCH_HIGHLIGHT } from '../zOrder';
import { LabelCache } from './LabelCache';
import { measureLabelText } from './labelText';
import { paintOps } from './paintOps';
import { canvasPixelRatio } from '../../canvas/pixelRatio';

/** The canvas's containers this layer draws into; the canvas owns and positions them. */
export interface MarkupLayerContainers {
  /** Markups layer of the main container (world units). */
  markups: Container;
  /** Labels layer of the main container (world units), above every markup graphic. */
  labels: Container;
  /** Drawing layer of the main container (world units): the shape in progress. */
  drawing: Container;
  /** The stage (screen pixels): the auto-count overlay. */
  stage: Container;
}

/** The plan context without the text measure, which the layer supplies. */
export type ViewContext = Omit<DrawContext, 'measureText'>;

/**
 * Keeps one graphics object per markup and one text object per label key, and redraws them
 * from the pure plans. Objects are reused across redraws; `retainOnly` drops those of markups
 * that left the page. Single-threaded; throws nothing of its own.
 */
export class MarkupLayer {
  private readonly graphics = new Map<string, Graphics>();
  private readonly labels: LabelCache;
  private readonly current: Graphics;
  private searchHighlight: Graphics | null = null;
  private autoCount: Graphics | null = null;
  private autoCountLogged = false;

  constructor(private readonly layers: MarkupLayerContainers) {
    layers.markups.sortableChildren = true;
    layers.labels.sortableChildren = true;
    layers.stage.sortableChildren = true;
    this.labels = new LabelCache(layers.labels);
    this.current = new Graphics();
    this.current.eventMode = 'none';
    layers.drawing.addChild(this.current);
  }

  /** Redraws one markup (its graphics object is made on first use and then reused). */
  updateMarkup(
    markup: MarkupData,
    selection: MarkupSelection,
    view: ViewContext,
    pageMarkups: readonly MarkupData[],
    quantityText?: QuantityText,
  ): void {
    const plan = planMarkup(markup, selection, { ...view, measureText: measureLabelText }, pageMarkups, quantityText);
    let g = this.graphics.get(markup.id);
    if (!g) {
      g = new Graphics();
      g.eventMode = 'static';
      g.cursor = 'pointer';
      g.label = markup.id;
      this.graphics.set(markup.id, g);
      this.layers.markups.addChild(g);
    } else {
      g.clear();
      for (const child of g.removeChildren()) child.destroy();
    }
    g.zIndex = plan.z;
    g.visible = plan.visible;
    this.labels.hideMarkup(markup.id);
    if (!plan.visible) return;
    paintOps(g, plan.ops, view.viewScale);
    const devicePixels = view.viewScale * canvasPixelRatio();
    for (const label of plan.labels) this.labels.show(markup.id, label, devicePixels);
  }

  /** The markup's graphics object, for hit tests and cursors. */
  graphicsOf(id: string): Graphics | undefined {
    return this.graphics.get(id);
  }

  /** A label's text object by key, for tests and exports. */
  labelOf(key: string): { visible: boolean; text: string } | undefined {
    return this.labels.get(key);
  }

  /** Destroys the graphics and labels of every markup not named. */
  retainOnly(ids: ReadonlySet<string>): void {
    for (const [id, g] of this.graphics) {
      if (ids.has(id)) continue;
      g.destroy({ children: true });
      this.graphics.delete(id);
    }
    this.labels.retainOnly(ids);
  }

  /** The shape a tool is drawing; no points clears it. */
  renderCurrentDrawing(points: readonly Point[], tool: string, toolDefaults: Partial<ToolDefaults>, view: Pick<ViewContext, 'viewScale' | 'pixelsPerFoot'>): void {
    this.current.clear();
    paintOps(this.current, planCurrentDrawing(points, tool, toolDefaults, view));
  }

  /** Replaces the search highlights; an empty list removes them. */
  setSearchHighlights(hits: readonly HitQuad[], viewScale: number): void {
    this.searchHighlight?.destroy();
    this.searchHighlight = null;
    if (hits.length === 0) return;
    const g = new Graphics();
    g.eventMode = 'none';
    g.zIndex = Z_SEARCH_HIGHLIGHT;
    paintOps(g, planSearchHighlights(hits, viewScale));
    this.layers.markups.addChild(g);
    this.searchHighlight = g;
  }

  /**
   * Redraws the auto-count overlay in screen pixels (call it every frame while the panel is
   * active); null, or no candidate on the page, removes it.
   */
  updateAutoCountOverlay(
    candidates: readonly AutoCountCandidate[] | null,
    pageId: string,
    view: ViewTransform,
    screen: { width: number; height: number },
  ): void {
    const plan = candidates ? planAutoCountOverlay(candidates, pageId, view, screen) : null;
    if (!plan || plan.candidates === 0) {
      this.autoCount?.destroy();
      this.autoCount = null;
      this.autoCountLogged = false;
      return;
    }
    if (!this.autoCount) {
      this.autoCount = new Graphics();
      this.autoCount.eventMode = 'none';
      this.autoCount.zIndex = Z_AUTOCOUNT_OVERLAY;
      this.layers.stage.addChild(this.autoCount);
    }
    this.autoCount.clear();
    paintOps(this.autoCount, plan.ops);
    if (!this.autoCountLogged) {
      this.autoCountLogged = true;
      console.info('[AutoCount] overlay:drawn', {
        pageId,
        candidates: plan.candidates,
        onScreen: plan.onScreen,
        zoom: view.scale,
        zIndex: Z_AUTOCOUNT_OVERLAY,
        screenBounds: plan.bounds,
        screen,
      });
    }
  }

  destroy(): void {
    this.retainOnly(new Set());
    this.labels.destroy();
    this.setSearchHighlights([], 1);
    this.updateAutoCountOverlay(null, '', { scale: 1, x: 0, y: 0 }, { width: 0, height: 0 });
    this.current.destroy();
  }
}
