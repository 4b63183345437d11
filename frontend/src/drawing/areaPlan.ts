import { boundingRect, polygonArea, polygonCentroid, ringHoldsPoint } from '../geometry/primitives';
import type { Path, Point } from '../geometry/types';
import type { MarkupData } from '../markups/types';
import { formatArea, formatLength } from '../units/formats';
import { BLACK, parseColor } from './colors';
import { areaLabelKey, edgeLabelKey } from './labelKeys';
import { centredLabel } from './plan';
import type { DrawContext, DrawOp, LabelPlan, MarkupSelection } from './plan';
import { boxHandles, inShapeSelection, strokeWithHalo, vertexHandles } from './strokes';
import {
  clamp,
  fittedFontSize,
  labelStyle,
  lineTypeOf,
  measurementLabelFactor,
  readAlpha,
  safePixelsPerFoot,
  safeScale,
  strokeWidth,
  variableLines,
} from './style';

/** Path 0 is always a shell; the other paths named by holeIndices are holes. */
export function splitRings(markup: MarkupData): { shells: number[]; holes: number[] } {
  const holeSet = new Set(Array.isArray(markup.properties.holeIndices) ? markup.properties.holeIndices : []);
  const shells: number[] = [];
  const holes: number[] = [];
  markup.paths.forEach((_, i) => (i !== 0 && holeSet.has(i) ? holes : shells).push(i));
  return { shells, holes };
}

/** Fills, strokes and handles of an area or highlight. */
function areaOps(markup: MarkupData, selection: MarkupSelection, ctx: DrawContext, color: number): DrawOp[] {
  const p = markup.properties;
  const s = safeScale(ctx);
  const { shells, holes } = splitRings(markup);
  const ops: DrawOp[] = [];
  const fill = { color, alpha: readAlpha(p, 0.4) };
  for (const i of shells) {
    const ring = markup.paths[i];
    if (ring.length < 3) continue;
    const cut = holes.map((h) => markup.paths[h]).filter((hole) => hole.length >= 3 && ringHoldsPoint(hole[0], ring));
    ops.push({ kind: 'shell', ring, holes: cut, fill });
  }
  const stroke = { width: strokeWidth(p, ctx), color, alpha: readAlpha(p, 0.8) };
  const lineType = lineTypeOf(p);
  markup.paths.forEach((path, i) => {
    if (path.length < 3) return;
    ops.push(...strokeWithHalo(path, true, lineType, s, stroke, selection.selected && inShapeSelection(selection, i)));
  });
  if (selection.selected) {
    if (markup.type === 'highlight') {
      if ((markup.paths[0]?.length ?? 0) >= 4) ops.push(...boxHandles(markup.paths[0], s));
    } else {
      ops.push(...vertexHandles(markup.paths, selection, s));
    }
  }
  return ops;
}

/** The font size that fits the lines into the ring's bounding box. */
export function areaLabelFontSize(lines: readonly string[], box: { w: number; h: number }, factor: number): number {
  const longest = Math.max(1, ...lines.map((l) => l.length));
  const fallback = clamp(22 * factor, 8, 96);
  if (box.w === 0 || box.h === 0) return fallback;
  const byWidth = (box.w * 0.92) / (longest * 0.44);
  const byHeight = (box.h * 0.86) / (lines.length * 1.02);
  const u = Math.min(byWidth, byHeight) * 1.18;
  return u > 0 && Number.isFinite(u) ? clamp(u * factor, 8, 96) : fallback;
}

function areaLabels(markup: MarkupData, ctx: DrawContext): LabelPlan[] {
  const p = markup.properties;
  const s = safeScale(ctx);
  const ppf = safePixelsPerFoot(ctx);
  const vars = variableLines(p);
  const showArea = p.showLabel ?? true;
  const showBox = p.showBoundingBox ?? false;
  if (!showArea && !showBox && vars.length === 0) return [];
  const style = labelStyle(p);
  const factor = measurementLabelFactor(p);
  const { shells, holes } = splitRings(markup);
  const labels: LabelPlan[] = [];
  for (const i of shells) {
    const ring = markup.paths[i];
    if (ring.length < 3) continue;
    const box = boundingRect(ring);
    const lines: string[] = [];
    if (showArea) lines.push(`A = ${formatArea(polygonArea(ring) / (ppf * ppf), ctx.system)}`);
    if (showBox && box.w > 0 && box.h > 0) {
      lines.push(`W = ${formatLength(box.w / ppf, ctx.system)}`, `H = ${formatLength(box.h / ppf, ctx.system)}`);
    }
    lines.push(...vars);
    if (lines.length === 0) continue;
    const holed = holes.some((h) => markup.paths[h].length > 0 && ringHoldsPoint(markup.paths[h][0], ring));
    const at: Point = holed ? { x: ring[0].x + 15 / s, y: ring[0].y + 15 / s } : polygonCentroid(ring);
    const fontSize = areaLabelFontSize(lines, box, factor);
    const color = parseColor(style.color ?? '#000000', BLACK);
    labels.push(centredLabel(areaLabelKey(markup.id, i), lines.join('\n'), at, fontSize, color, style.bold !== false, { lineHeight: 1.12 * fontSize }));
  }
  return labels;
}

/** An angle turned by half a turn where needed so that text along it never reads upside down. */
export function uprightAngle(angle: number): number {
  if (angle > Math.PI / 2) return angle - Math.PI;
  if (angle < -Math.PI / 2) return angle + Math.PI;
  return angle;
}

function edgeLabels(markup: MarkupData, ctx: DrawContext, color: number): LabelPlan[] {
  const p = markup.properties;
  const s = safeScale(ctx);
  const ppf = safePixelsPerFoot(ctx);
  const style = labelStyle(p);
  const factor = measurementLabelFactor(p);
  const textColor = style.color ? parseColor(style.color, color) : color;
  const labels: LabelPlan[] = [];
  for (const i of splitRings(markup).shells) {
    const ring: Path = markup.paths[i];
    if (ring.length < 3) continue;
    const centre = polygonCentroid(ring);
    ring.forEach((a, j) => {
      const b = ring[(j + 1) % ring.length];
      const length = Math.hypot(b.x - a.x, b.y - a.y);
      if (length <= 0 || length / ppf < 2 / 12) return;
      const text = formatLength(length / ppf, ctx.system);
      const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      let nx = -(b.y - a.y) / length;
      let ny = (b.x - a.x) / length;
      if (nx * (mid.x - centre.x) + ny * (mid.y - centre.y) < 0) [nx, ny] = [-nx, -ny];
      const fontSize = fittedFontSize(length, text.length, factor);
      const offset = Math.max(14 / s, 0.95 * fontSize);
      const at = { x: mid.x + nx * offset, y: mid.y + ny * offset };
      const rotation = uprightAngle(Math.atan2(b.y - a.y, b.x - a.x));
      labels.push(centredLabel(edgeLabelKey(markup.id, i, j), text, at, fontSize, textColor, style.bold === true, { rotation }));
    });
  }
  return labels;
}

export function planArea(markup: MarkupData, selection: MarkupSelection, ctx: DrawContext): { ops: DrawOp[]; labels: LabelPlan[] } {
  const color = parseColor(markup.properties.color ?? '#000000', BLACK);
  const ops = areaOps(markup, selection, ctx, color);
  if (markup.type !== 'area') return { ops, labels: [] };
  const labels = areaLabels(markup, ctx);
  if (markup.properties.showEdgeLengths === true) labels.push(...edgeLabels(markup, ctx, color));
  return { ops, labels };
}
