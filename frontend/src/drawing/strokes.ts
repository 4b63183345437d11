import type { Path, Point } from '../geometry/types';
import type { LineType } from '../markups/types';
import { BLACK, HALO_ALPHA, SELECTION_BLUE, WHITE } from './colors';
import type { DrawOp, MarkupSelection, Stroke } from './plan';

/** Dash and gap lengths of a line type at view scale s, in world units (constant on screen). */
export function dashPattern(lineType: LineType, s: number): { dash: number; gap: number } | null {
  if (lineType === 'dashed') return { dash: 22 / s, gap: 10 / s };
  if (lineType === 'dotted') return { dash: 2 / s, gap: 5 / s };
  return null;
}

/** The dashes of one edge: whole dash-and-gap periods from a, then one shorter dash when room is left. */
export function dashedEdge(a: Point, b: Point, dash: number, gap: number): [Point, Point][] {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  if (length === 0 || dash <= 0) return [];
  const at = (t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
  const period = dash + gap;
  const whole = Math.floor(length / period);
  const out: [Point, Point][] = [];
  for (let k = 0; k < whole; k++) out.push([at((k * period) / length), at((k * period + dash) / length)]);
  const rest = (whole * period) / length;
  if (rest < 1) out.push([at(rest), at(Math.min(1, rest + dash / length))]);
  return out;
}

/** One stroke of a path in its line type. */
export function strokePath(path: Path, closed: boolean, lineType: LineType, s: number, stroke: Stroke): DrawOp {
  const pattern = dashPattern(lineType, s);
  if (!pattern) return { kind: 'polyline', points: path, closed, stroke };
  const segments: [Point, Point][] = [];
  const edges = closed ? path.length : path.length - 1;
  for (let i = 0; i < edges; i++) segments.push(...dashedEdge(path[i], path[(i + 1) % path.length], pattern.dash, pattern.gap));
  return { kind: 'segments', segments, stroke };
}

/** The stroke, preceded by the selection halo when asked. */
export function strokeWithHalo(
  path: Path,
  closed: boolean,
  lineType: LineType,
  s: number,
  stroke: Stroke,
  halo: boolean,
): DrawOp[] {
  const main = strokePath(path, closed, lineType, s, stroke);
  if (!halo) return [main];
  const haloStroke = { width: Math.max(stroke.width + 3 / s, 3 / s), color: SELECTION_BLUE, alpha: HALO_ALPHA };
  return [strokePath(path, closed, lineType, s, haloStroke), main];
}

/** True when path `index` is in the shape selection, or there is none. */
export function inShapeSelection(selection: MarkupSelection, index: number): boolean {
  return selection.shapeIndices.length === 0 || selection.shapeIndices.includes(index);
}

/** Circles on every point of the selected shapes, marked by the point selection. */
export function vertexHandles(paths: readonly Path[], selection: MarkupSelection, s: number): DrawOp[] {
  const points = selection.pointIndices;
  const out: DrawOp[] = [];
  paths.forEach((path, pathIndex) => {
    if (!inShapeSelection(selection, pathIndex)) return;
    path.forEach((center, k) => {
      const picked = points.includes(k);
      out.push({
        kind: 'circle',
        center,
        radius: 3 / s,
        fill: { color: picked ? SELECTION_BLUE : WHITE, alpha: 1 },
        stroke: { width: 1 / s, color: points.length === 0 || picked ? SELECTION_BLUE : BLACK, alpha: 1 },
      });
    });
  });
  return out;
}

/** Eight squares at the corners and edge midpoints of a path's bounding box. */
export function boxHandles(path: Path, s: number): DrawOp[] {
  const xs = path.map((p) => p.x);
  const ys = path.map((p) => p.y);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const side = 6 / s;
  const spots: Point[] = [
    { x: x0, y: y0 },
    { x: (x0 + x1) / 2, y: y0 },
    { x: x1, y: y0 },
    { x: x1, y: (y0 + y1) / 2 },
    { x: x1, y: y1 },
    { x: (x0 + x1) / 2, y: y1 },
    { x: x0, y: y1 },
    { x: x0, y: (y0 + y1) / 2 },
  ];
  return spots.map((p) => ({
    kind: 'rect',
    x: p.x - side / 2,
    y: p.y - side / 2,
    w: side,
    h: side,
    fill: { color: SELECTION_BLUE, alpha: 1 },
    stroke: { width: 0.5 / s, color: WHITE, alpha: 1 },
  }));
}

/** Plain handles of the shape in progress: white, black outline. */
export function plainHandles(points: readonly Point[], s: number): DrawOp[] {
  return points.map((center) => ({
    kind: 'circle',
    center,
    radius: 3 / s,
    fill: { color: WHITE, alpha: 1 },
    stroke: { width: 1 / s, color: BLACK, alpha: 1 },
  }));
}
