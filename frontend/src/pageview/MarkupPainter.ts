// Keeps the canvas's markup graphics in step with the store: in each redraw pass it draws the
// page's markups that changed (all of them after a zoom or a page change), and it draws the
// shape a tool has in progress.
import { Graphics } from 'pixi.js';
import type { RedrawPass, SceneLayers } from '../canvas';
import type { ViewTransform } from '../drawing/searchHighlights';
import { NOT_SELECTED } from '../drawing';
import type { DrawOp } from '../drawing/plan';
import { MarkupLayer, paintOps } from '../drawing/pixi';
import { markupQuantityText } from '../estimate/measuredQuantity';
import type { MarkupDirtyTracker } from '../markups/MarkupDirtyTracker';
import { markupPageKey } from '../markups/types';
import type { AppState } from '../store/types';
import type { SelectPreview } from '../tools/select/SelectTool';
import type { DrawingPreview } from '../tools/types';
import { editPreviewOps } from './editPreviewOps';
import { approximateTextSize } from '../drawing';
import { markupsToRedraw, sameLabelContext, type LabelContext } from './redrawScope';

export interface PainterView {
  viewScale: number;
  pixelsPerFoot: number;
  dark: boolean;
}

function previewOps(preview: Exclude<DrawingPreview, { kind: 'shape' }>, viewScale: number): DrawOp[] {
  const s = viewScale > 0 ? viewScale : 1;
  if (preview.kind === 'line')
    return [{ kind: 'polyline', points: [preview.from, preview.to], closed: false, stroke: { width: preview.width / s, color: preview.color, alpha: 1 } }];
  const x = Math.min(preview.from.x, preview.to.x);
  const y = Math.min(preview.from.y, preview.to.y);
  return [
    {
      kind: 'rect',
      x,
      y,
      w: Math.abs(preview.to.x - preview.from.x),
      h: Math.abs(preview.to.y - preview.from.y),
      fill: { color: preview.fill, alpha: preview.fillAlpha },
      stroke: { width: preview.strokeWidth, color: preview.stroke, alpha: 1 },
    },
  ];
}

export class MarkupPainter {
  private layer: MarkupLayer | null = null;
  private boundTo: SceneLayers | null = null;
  private extra: Graphics | null = null;
  private lastSelection: readonly string[] = [];
  private lastRev = -1;
  private preview: DrawingPreview | null = null;
  /** The select tool's drag or hover; the markups it draws moved are hidden in their own layer meanwhile. */
  private editPreview: SelectPreview | null = null;
  private hiddenForEdit: string[] = [];
  /** A new layer has drawn nothing yet: its first pass draws every markup. */
  private drawAll = true;
  private lastContext: LabelContext | null = null;
  private lastMembers = '';
  private shownHighlights: { hits: AppState['searchHighlights']; scale: number } | null = null;

  constructor(
    private readonly state: () => AppState,
    private readonly dirty: MarkupDirtyTracker,
  ) {}

  /** One redraw pass of the canvas. */
  redraw(pass: RedrawPass, view: PainterView): void {
    const layer = this.bind(pass.layers);
    const s = this.state();
    const pageId = markupPageKey(s.currentPageId);
    const markups = s.currentProject?.markups[pageId] ?? [];
    layer.retainOnly(new Set(markups.map((m) => m.id)));
    const selected = new Set(s.selectedMarkupIds);
    const selectionChanged = s.selectionRev !== this.lastRev ? new Set([...this.lastSelection, ...s.selectedMarkupIds]) : new Set<string>();
    const context = { viewScale: view.viewScale, pixelsPerFoot: view.pixelsPerFoot, system: s.preferences.measurementSystem, dark: view.dark };
    const members = markups.map((m) => m.id).join();
    const redraw = new Set(
      markupsToRedraw(markups, {
        all: pass.pageChanged || pass.scaleChanged || this.drawAll || !sameLabelContext(this.lastContext, context),
        isDirty: (id) => this.dirty.isDirty(id),
        selectionChanged,
        membersChanged: members !== this.lastMembers,
      }),
    );
    this.drawAll = false;
    this.lastContext = context;
    this.lastMembers = members;
    for (const markup of markups) {
      if (!redraw.has(markup.id)) continue;
      const selection = selected.has(markup.id)
        ? { selected: true, pointIndices: s.selectedPointIndices[markup.id] ?? [], shapeIndices: s.selectedShapeIndices[markup.id] ?? [] }
        : NOT_SELECTED;
      layer.updateMarkup(markup, selection, context, markups, markupQuantityText);
    }
    this.dirty.clearDirty();
    this.lastSelection = s.selectedMarkupIds;
    this.lastRev = s.selectionRev;
    this.paintPreview(view);
    // The outline keeps its screen width: the highlights follow the zoom too.
    const shown = this.shownHighlights;
    if (!shown || shown.hits !== s.searchHighlights || shown.scale !== view.viewScale) {
      layer.setSearchHighlights(s.searchHighlights, view.viewScale);
      this.shownHighlights = { hits: s.searchHighlights, scale: view.viewScale };
    }
  }

  /** Every frame: the auto-count candidates of the page, in screen pixels, while the panel is open. */
  drawAutoCount(frame: { layers: SceneLayers; view: ViewTransform; screen: { width: number; height: number } }): void {
    const s = this.state();
    if (!this.layer && !s.isAutoCountActive) return;
    const layer = this.bind(frame.layers);
    layer.updateAutoCountOverlay(s.isAutoCountActive ? s.autoCountCandidates : null, markupPageKey(s.currentPageId), frame.view, frame.screen);
  }

  /** The tools' drawing-layer content; drawn now when the layer exists, else at the next pass. */
  showPreview(preview: DrawingPreview | null, view: PainterView): void {
    this.preview = preview;
    if (this.layer) this.paintPreview(view);
  }

  /** The select tool's drawing-layer content; drawn now when the layer exists, else at the next pass. */
  showEditPreview(preview: SelectPreview | null, view: PainterView): void {
    this.editPreview = preview;
    if (this.layer) this.paintPreview(view);
  }

  destroy(): void {
    this.layer?.destroy();
    this.extra?.destroy();
    this.layer = null;
    this.extra = null;
    this.boundTo = null;
  }

  private bind(layers: SceneLayers): MarkupLayer {
    if (this.layer && this.boundTo === layers) return this.layer;
    // A restarted scene has new layers: the old objects went with the old scene.
    this.layer = new MarkupLayer({ markups: layers.markups, labels: layers.labels, drawing: layers.drawing, stage: layers.stage });
    this.extra = new Graphics();
    this.extra.eventMode = 'none';
    layers.drawing.addChild(this.extra);
    this.boundTo = layers;
    this.lastRev = -1;
    this.drawAll = true;
    this.shownHighlights = null;
    return this.layer;
  }

  private paintPreview(view: PainterView): void {
    const p = this.preview;
    const s = this.state();
    this.extra?.clear();
    if (p?.kind === 'shape') this.layer?.renderCurrentDrawing(p.points, p.tool, s.toolDefaults, view);
    else {
      this.layer?.renderCurrentDrawing([], 'area', s.toolDefaults, view);
      if (p && this.extra) paintOps(this.extra, previewOps(p, view.viewScale));
    }
    this.paintEditPreview(view);
  }

  private paintEditPreview(view: PainterView): void {
    for (const id of this.hiddenForEdit) {
      const g = this.layer?.graphicsOf(id);
      if (g) g.visible = true;
    }
    this.hiddenForEdit = [];
    const e = this.editPreview;
    if (!e || !this.extra) return;
    const s = this.state();
    if (e.kind === 'markups') {
      for (const m of e.markups) {
        const g = this.layer?.graphicsOf(m.id);
        if (g?.visible) {
          g.visible = false;
          this.hiddenForEdit.push(m.id);
        }
      }
    }
    const ctx = { viewScale: view.viewScale, pixelsPerFoot: view.pixelsPerFoot, system: s.preferences.measurementSystem, dark: view.dark, measureText: approximateTextSize };
    paintOps(this.extra, editPreviewOps(e, ctx));
  }
}
