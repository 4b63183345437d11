// Markup drawing: pure plans (what to draw) and the PixiJS layer that keeps them on the canvas.
export { planMarkup } from './markupPlan';
export { planCurrentDrawing } from './currentDrawing';
export { planSearchHighlights, frameSearchHits } from './searchHighlights';
export type { HitQuad, ViewTransform } from './searchHighlights';
export { planAutoCountOverlay, statusColors } from './autoCountOverlay';
export type { AutoCountCandidate, AutoCountOverlayPlan } from './autoCountOverlay';
export { buildLegendItems, measuredQuantityText } from './legendItems';
export type { LegendItem, QuantityText } from './legendItems';
export { parseColor } from './colors';
export { labelBelongsTo } from './labelKeys';
export { NOT_SELECTED, approximateTextSize } from './plan';
export type { DrawContext, DrawOp, LabelPlan, MarkupPlan, MarkupSelection, TextMeasurer } from './plan';
export { LAYER_Z, markupZ } from './zOrder';
