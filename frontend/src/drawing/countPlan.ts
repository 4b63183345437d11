import type { Point } from '../geometry/types';
import type { MarkupData } from '../markups/types';
import { parseColor, themeText } from './colors';
import { variablesLabelKey } from './labelKeys';
import { centredLabel } from './plan';
import type { DrawContext, DrawOp, Fill, LabelPlan, MarkupSelection, Stroke } from './plan';
import { labelStyle, readAlpha, safePixelsPerFoot, safeScale, screenLabelScale, variableLines } from './style';

/** A custom w by h box in world units, or a radius. */
export type SymbolSize = { w: number; h: number } | { r: number };

export function countSymbolSize(markup: MarkupData, ctx: Pick<DrawContext, 'viewScale' | 'pixelsPerFoot'>): SymbolSize {
  const p = markup.properties;
  const s = safeScale(ctx);
  const ppf = safePixelsPerFoot(ctx);
  const size = typeof p.symbolSize === 'number' ? p.symbolSize : 20;
  const scaleWithZoom = p.scaleWithZoom ?? true;
  const sw = typeof p.symbolWidth === 'number' ? p.symbolWidth : 0;
  const sh = typeof p.symbolHeight === 'number' ? p.symbolHeight : 0;
  if (p.useCustomSize === true && sw > 0 && sh > 0) {
    const least = scaleWithZoom ? (size * 0.5) / s : 0;
    return { w: Math.max(sw * ppf, least), h: Math.max(sh * ppf, least) };
  }
  return { r: scaleWithZoom ? size / s : size };
}

/** The symbol of one counted point. */
export function countSymbol(shape: unknown, at: Point, size: SymbolSize, fill?: Fill, stroke?: Stroke): DrawOp {
  const { x, y } = at;
  if (shape === 'square') {
    const [hw, hh] = 'r' in size ? [size.r, size.r] : [size.w / 2, size.h / 2];
    return { kind: 'rect', x: x - hw, y: y - hh, w: hw * 2, h: hh * 2, fill, stroke };
  }
  if (shape === 'triangle') {
    if ('r' in size) {
      const f = size.r * Math.sqrt(3);
      const points = [{ x, y: y - f / 1.5 }, { x: x + size.r, y: y + f / 2 }, { x: x - size.r, y: y + f / 2 }];
      return { kind: 'polygon', points, fill, stroke };
    }
    const points = [{ x, y: y - size.h / 2 }, { x: x + size.w / 2, y: y + size.h / 2 }, { x: x - size.w / 2, y: y + size.h / 2 }];
    return { kind: 'polygon', points, fill, stroke };
  }
  if ('r' in size) return { kind: 'circle', center: at, radius: size.r, fill, stroke };
  return { kind: 'ellipse', center: at, rx: size.w / 2, ry: size.h / 2, fill, stroke };
}

export function planCount(markup: MarkupData, selection: MarkupSelection, ctx: DrawContext): { ops: DrawOp[]; labels: LabelPlan[] } {
  const p = markup.properties;
  const s = safeScale(ctx);
  const size = countSymbolSize(markup, ctx);
  const fill = { color: parseColor(p.color ?? '#000000', 0), alpha: readAlpha(p, 1) };
  const ops: DrawOp[] = [];
  const points = markup.paths.flat();
  for (const at of points) ops.push(countSymbol(p.shape, at, size, fill));
  if (selection.selected) {
    const outline = { width: 2 / s, color: themeText(ctx.dark), alpha: 1 };
    for (const path of markup.paths) {
      path.forEach((at, k) => {
        if (selection.pointIndices.length === 0 || selection.pointIndices.includes(k)) ops.push(countSymbol(p.shape, at, size, undefined, outline));
      });
    }
  }
  const lines = variableLines(p);
  const labels: LabelPlan[] = [];
  if (lines.length > 0 && points.length > 0) {
    const style = labelStyle(p);
    const mx = points.reduce((sum, q) => sum + q.x, 0) / points.length;
    const my = points.reduce((sum, q) => sum + q.y, 0) / points.length;
    const fontSize = (style.fontSize ?? 12) / screenLabelScale(ctx);
    const color = style.color ? parseColor(style.color, themeText(ctx.dark)) : themeText(ctx.dark);
    labels.push(centredLabel(variablesLabelKey(markup.id), lines.join('\n'), { x: mx, y: my - 18 / s }, fontSize, color, style.bold === true));
  }
  return { ops, labels };
}
