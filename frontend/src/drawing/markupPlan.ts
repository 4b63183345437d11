import type { MarkupData } from '../markups/types';
import { planArea } from './areaPlan';
import { planCount } from './countPlan';
import { buildLegendItems, measuredQuantityText } from './legendItems';
import type { QuantityText } from './legendItems';
import { planLegend } from './legendPlan';
import { planLine } from './linePlan';
import type { DrawContext, DrawOp, LabelPlan, MarkupPlan, MarkupSelection } from './plan';
import { markupZ } from './zOrder';

/**
 * What one markup shows at the given view and page scale. `pageMarkups` feeds the legend's item
 * list; `quantityText` gives the legend's quantities (formulas are the caller's business).
 */
export function planMarkup(
  markup: MarkupData,
  selection: MarkupSelection,
  ctx: DrawContext,
  pageMarkups: readonly MarkupData[] = [],
  quantityText: QuantityText = measuredQuantityText,
): MarkupPlan {
  const z = markupZ(markup.type);
  if (markup.properties.hidden === true) return { id: markup.id, z, visible: false, ops: [], labels: [] };
  const parts = planByType(markup, selection, ctx, pageMarkups, quantityText);
  return { id: markup.id, z, visible: true, ops: parts.ops, labels: parts.labels };
}

function planByType(
  markup: MarkupData,
  selection: MarkupSelection,
  ctx: DrawContext,
  pageMarkups: readonly MarkupData[],
  quantityText: QuantityText,
): { ops: DrawOp[]; labels: LabelPlan[] } {
  switch (markup.type) {
    case 'count':
      return planCount(markup, selection, ctx);
    case 'area':
    case 'highlight':
      return planArea(markup, selection, ctx);
    case 'legend':
      return planLegend(markup, selection, ctx, buildLegendItems(pageMarkups, ctx.pixelsPerFoot, quantityText));
    default:
      return planLine(markup, selection, ctx);
  }
}
