import type { MarkupData } from '../markups/types';
import { SELECTION_BLUE, parseColor, themeText } from './colors';
import { legendNamesKey, legendTitleKey, legendValuesKey } from './labelKeys';
import type { LegendItem } from './legendItems';
import { centredLabel } from './plan';
import type { DrawContext, DrawOp, LabelPlan, MarkupSelection } from './plan';
import { boxHandles } from './strokes';
import { clamp, labelStyle, safeScale, styleOrFontSize } from './style';
import { Z_LEGEND_LABEL } from './zOrder';

/** The items a legend box shows: those whose rows fit above its bottom margin. */
export interface LegendLayout {
  ops: DrawOp[];
  labels: LabelPlan[];
  shownItems: LegendItem[];
}

export function planLegend(
  markup: MarkupData,
  selection: MarkupSelection,
  ctx: DrawContext,
  items: readonly LegendItem[],
): LegendLayout {
  const ring = markup.paths[0];
  if (!ring || ring.length < 4) return { ops: [], labels: [], shownItems: [] };
  const p = markup.properties;
  const s = safeScale(ctx);
  const [m0, m2] = [ring[0], ring[2]];
  const style = labelStyle(p);
  const textColor = style.color ? parseColor(style.color, themeText(ctx.dark)) : themeText(ctx.dark);
  const border = selection.selected ? SELECTION_BLUE : parseColor(p.color ?? '', themeText(ctx.dark));
  const alpha = typeof p.alpha === 'number' && !Number.isNaN(p.alpha) ? clamp(p.alpha, 0.1, 1) : 0.9;
  const ops: DrawOp[] = [
    {
      kind: 'rect',
      x: m0.x,
      y: m0.y,
      w: m2.x - m0.x,
      h: m2.y - m0.y,
      fill: { color: parseColor(p.backgroundColor, 0xffff00), alpha },
      stroke: { width: 1 / s, color: border, alpha: 1 },
    },
  ];
  const labels: LabelPlan[] = [];
  const font = styleOrFontSize(p, 12);
  const rowHeight = Math.max(15, font + 6);
  const drop = Math.max(8, 0.75 * font);
  const swatch = Math.max(10, Math.min(18, font));
  const left = m0.x + 10;
  let y = m0.y + 10;
  const text = (key: string, value: string, x: number, top: number, extra: Partial<LabelPlan>): LabelPlan =>
    centredLabel(key, value, { x, y: top }, font, textColor, false, { anchor: { x: 0, y: 0 }, align: 'left', z: Z_LEGEND_LABEL, ...extra });
  if (p.showTitle !== false) {
    const title = typeof p.title === 'string' && p.title !== '' ? p.title : 'Legend';
    labels.push(text(legendTitleKey(markup.id), title, left, y, { bold: true }));
    y += ctx.measureText(title, font, true).height + Math.max(8, 0.65 * font);
  }
  const firstTop = y - drop;
  const shownItems: LegendItem[] = [];
  for (const item of items) {
    const top = y - drop;
    if (top + rowHeight > m2.y - 10) break;
    shownItems.push(item);
    ops.push({
      kind: 'rect',
      x: left,
      y: top + (rowHeight - swatch) / 2,
      w: swatch,
      h: swatch,
      fill: { color: parseColor(item.color, 0), alpha: 1 },
      stroke: { width: 0.5 / s, color: border, alpha: 0.5 },
    });
    y += rowHeight;
  }
  const rule = { width: 0.5 / s, color: textColor, alpha: 0.25 };
  for (let k = 0; k < shownItems.length - 1; k++) {
    const under = firstTop + (k + 1) * rowHeight;
    ops.push({ kind: 'polyline', points: [{ x: left, y: under }, { x: m2.x - 10, y: under }], closed: false, stroke: rule });
  }
  if (shownItems.length > 0) {
    const multi = { lineHeight: rowHeight };
    labels.push(
      text(legendNamesKey(markup.id), shownItems.map((i) => i.name).join('\n'), left + swatch + 6, firstTop, { ...multi, bold: style.bold === true }),
      text(legendValuesKey(markup.id), shownItems.map((i) => i.quantity).join('\n'), m2.x - 10, firstTop, {
        ...multi,
        bold: true,
        anchor: { x: 1, y: 0 },
        align: 'right',
      }),
    );
  }
  if (selection.selected) ops.push(...boxHandles(ring, s));
  return { ops, labels, shownItems };
}
