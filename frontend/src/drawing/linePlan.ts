import { distance, pathLength, pathMidpoint } from '../geometry/primitives';
import type { Path, Point } from '../geometry/types';
import type { MarkupData } from '../markups/types';
import { formatLength } from '../units/formats';
import { BLACK, SELECTION_BLUE, parseColor, themeText } from './colors';
import { lengthLabelKey, noteLabelKey, rulerLabelKey } from './labelKeys';
import { centredLabel } from './plan';
import type { DrawContext, DrawOp, LabelPlan, MarkupSelection } from './plan';
import { inShapeSelection, strokeWithHalo, vertexHandles } from './strokes';
import {
  fittedFontSize,
  labelStyle,
  lineTypeOf,
  measurementLabelFactor,
  readAlpha,
  safePixelsPerFoot,
  safeScale,
  screenLabelScale,
  strokeWidth,
  styleOrFontSize,
  variableLines,
} from './style';

const RULER_BADGE = {
  dark: { fill: 0x1f2937, border: 0xf9fafb, borderAlpha: 0.35 },
  light: { fill: 0xffffff, border: 0x111827, borderAlpha: 0.22 },
} as const;

/**
 * The unit normal of the line from the path's first to its last point, turned so that the label
 * sits above the line (or, for an upright line, on the side the rule picks).
 */
export function lengthLabelNormal(path: Path): Point {
  const a = path[0];
  const b = path[path.length - 1];
  const length = distance(a, b);
  if (length === 0) return { x: 0, y: -1 };
  const n = { x: -(b.y - a.y) / length, y: (b.x - a.x) / length };
  const flip = n.y > 0 || (Math.abs(n.y) < 0.15 && n.x < 0);
  return flip ? { x: -n.x, y: -n.y } : n;
}

function lengthLabels(markup: MarkupData, ctx: DrawContext, color: number): LabelPlan[] {
  const p = markup.properties;
  const vars = variableLines(p);
  const showLength = p.showLengthLabel === true;
  if (!showLength && vars.length === 0) return [];
  const ppf = safePixelsPerFoot(ctx);
  const style = labelStyle(p);
  const factor = measurementLabelFactor(p);
  const labels: LabelPlan[] = [];
  markup.paths.forEach((path, i) => {
    if (path.length < 2) return;
    const q = pathLength(path);
    if (q <= 0) return;
    const lines = [...(showLength ? [`L = ${formatLength(q / ppf, ctx.system)}`] : []), ...vars];
    const longest = Math.max(...lines.map((l) => l.length));
    const fontSize = fittedFontSize(q, longest, factor);
    const mid = pathMidpoint(path);
    const n = lengthLabelNormal(path);
    const offset = fontSize * (lines.length * 0.6 + 0.7);
    const at = { x: mid.x + n.x * offset, y: mid.y + n.y * offset };
    const textColor = style.color ? parseColor(style.color, color) : color;
    labels.push(centredLabel(lengthLabelKey(markup.id, i), lines.join('\n'), at, fontSize, textColor, style.bold === true, { lineHeight: 1.12 * fontSize }));
  });
  return labels;
}

function rulerBadge(markup: MarkupData, selected: boolean, ctx: DrawContext): { ops: DrawOp[]; labels: LabelPlan[] } {
  const path = markup.paths.find((candidate) => candidate.length >= 2);
  if (!path) return { ops: [], labels: [] };
  const style = labelStyle(markup.properties);
  const c = screenLabelScale(ctx);
  const a = path[0];
  const b = path[path.length - 1];
  const text = formatLength(distance(a, b) / safePixelsPerFoot(ctx), ctx.system);
  const fontSize = (style.fontSize ?? 12) / c;
  const bold = style.bold === true;
  const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  const size = ctx.measureText(text, fontSize, bold);
  const w = size.width + (2 * 6) / c;
  const h = size.height + (2 * 3) / c;
  const theme = ctx.dark ? RULER_BADGE.dark : RULER_BADGE.light;
  const badge: DrawOp = {
    kind: 'rect',
    x: mid.x - w / 2,
    y: mid.y - h / 2,
    w,
    h,
    radius: 4 / c,
    fill: { color: theme.fill, alpha: 0.85 },
    stroke: selected
      ? { width: 1 / c, color: SELECTION_BLUE, alpha: 0.9 }
      : { width: 1 / c, color: theme.border, alpha: theme.borderAlpha },
  };
  const textColor = style.color ? parseColor(style.color, themeText(ctx.dark)) : themeText(ctx.dark);
  return { ops: [badge], labels: [centredLabel(rulerLabelKey(markup.id), text, mid, fontSize, textColor, bold)] };
}

function noteParts(markup: MarkupData, ctx: DrawContext, color: number, width: number): { ops: DrawOp[]; labels: LabelPlan[] } {
  const p = markup.properties;
  const s = safeScale(ctx);
  const style = labelStyle(p);
  const text = typeof p.text === 'string' ? p.text : '';
  const ops: DrawOp[] = [];
  const labels: LabelPlan[] = [];
  const arrow = { width, color, alpha: readAlpha(p, 0.9) };
  markup.paths.forEach((path, i) => {
    if (path.length < 2) return;
    const tip = path[0];
    const anchor = path[path.length - 1];
    const q = Math.atan2(anchor.y - tip.y, anchor.x - tip.x);
    const head = 10 / s;
    for (const turn of [-Math.PI / 6, Math.PI / 6]) {
      const end = { x: tip.x + Math.cos(q + turn) * head, y: tip.y + Math.sin(q + turn) * head };
      ops.push({ kind: 'polyline', points: [tip, end], closed: false, stroke: arrow });
    }
    if (text === '') return;
    const at = { x: anchor.x + Math.cos(q) * (15 / s), y: anchor.y + Math.sin(q) * (15 / s) };
    const fontSize = Math.max(styleOrFontSize(p, 14), 10 / s);
    const textColor = style.color ? parseColor(style.color, themeText(ctx.dark)) : themeText(ctx.dark);
    labels.push(centredLabel(noteLabelKey(markup.id, i), text, at, fontSize, textColor, style.bold === true, { anchor: { x: 0, y: 0.5 }, align: 'left' }));
  });
  return { ops, labels };
}

/** Linear, segment, ruler, note and draw: open strokes and each type's labels. */
export function planLine(markup: MarkupData, selection: MarkupSelection, ctx: DrawContext): { ops: DrawOp[]; labels: LabelPlan[] } {
  const p = markup.properties;
  const s = safeScale(ctx);
  const color = parseColor(p.color ?? '#000000', BLACK);
  const stroke = { width: strokeWidth(p, ctx), color, alpha: readAlpha(p, markup.type === 'draw' ? 1 : 0.8) };
  const lineType = lineTypeOf(p);
  const ops: DrawOp[] = [];
  const labels: LabelPlan[] = [];
  markup.paths.forEach((path, i) => {
    if (path.length < 2) return;
    ops.push(...strokeWithHalo(path, false, lineType, s, stroke, selection.selected && inShapeSelection(selection, i)));
  });
  if (markup.type === 'linear' || markup.type === 'segment') labels.push(...lengthLabels(markup, ctx, color));
  const extra =
    markup.type === 'ruler'
      ? rulerBadge(markup, selection.selected, ctx)
      : markup.type === 'note'
        ? noteParts(markup, ctx, color, stroke.width)
        : { ops: [], labels: [] };
  ops.push(...extra.ops);
  labels.push(...extra.labels);
  if (selection.selected && markup.type !== 'draw') ops.push(...vertexHandles(markup.paths, selection, s));
  return { ops, labels };
}
