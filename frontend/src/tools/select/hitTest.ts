// Which markup, vertex or path lies under the pointer, in world units; radii are screen pixels
// divided by the view scale s, so they keep their size on screen at every zoom.
import { countSymbolSize, type SymbolSize } from '../../drawing/countPlan';
import { distance, nearestEdge, pointInPolygon, closestPointOnSegment } from '../../geometry/primitives';
import type { Point, Rect } from '../../geometry/types';
import { holeIndicesOf } from '../../markups/holes';
import type { MarkupData } from '../../markups/types';

export const HIT_RADIUS_PX = 5;
export const PROBE_PX = 15;
export const VERTEX_GRAB_PX = 6;
export const HOVER_PX = 10;

/** What the page's scale and the view say about sizes on screen. */
export interface HitView {
  viewScale: number;
  pixelsPerFoot: number;
}

export interface MarkupHit {
  markupId: string;
  pointIndex?: number;
  shapeIndex?: number;
}

export interface VertexHit {
  markupId: string;
  pathIndex: number;
  pointIndex: number;
}

const scaleOf = (view: HitView) => (view.viewScale > 0 ? view.viewScale : 1);

/** Markups whose vertices can be dragged one by one. */
export function hasGrabbableVertices(markup: MarkupData): boolean {
  return markup.type !== 'count' && markup.type !== 'legend' && markup.type !== 'draw' && markup.type !== 'highlight';
}

export function symbolSizeOf(markup: MarkupData, view: HitView): SymbolSize {
  return countSymbolSize(markup, { viewScale: scaleOf(view), pixelsPerFoot: view.pixelsPerFoot });
}

/** All points of all paths; a count's box grows by its symbol size. Null for a markup without points. */
export function markupBounds(markup: MarkupData): Rect | null {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const path of markup.paths)
    for (const p of path) {
      minX = Math.min(minX, p.x);
      minY = Math.min(minY, p.y);
      maxX = Math.max(maxX, p.x);
      maxY = Math.max(maxY, p.y);
    }
  if (minX === Infinity) return null;
  const grow = markup.type === 'count' ? (typeof markup.properties.symbolSize === 'number' ? markup.properties.symbolSize : 20) : 0;
  return { x: minX - grow, y: minY - grow, w: maxX - minX + 2 * grow, h: maxY - minY + 2 * grow };
}

/** Overlap, edges included. */
export function rectsMeet(a: Rect, b: Rect): boolean {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

function insideTriangle(p: Point, a: Point, b: Point, c: Point): boolean {
  const side = (u: Point, v: Point) => (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
  const d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

/** True when P lies inside the count symbol drawn at `at`. */
export function insideSymbol(p: Point, at: Point, shape: unknown, size: SymbolSize): boolean {
  const [hw, hh] = 'r' in size ? [size.r, size.r] : [size.w / 2, size.h / 2];
  const dx = p.x - at.x, dy = p.y - at.y;
  if (shape === 'square') return Math.abs(dx) <= hw && Math.abs(dy) <= hh;
  if (shape === 'triangle') {
    if ('r' in size) {
      const f = size.r * Math.sqrt(3);
      return insideTriangle(p, { x: at.x, y: at.y - f / 1.5 }, { x: at.x + size.r, y: at.y + f / 2 }, { x: at.x - size.r, y: at.y + f / 2 });
    }
    return insideTriangle(p, { x: at.x, y: at.y - hh }, { x: at.x + hw, y: at.y + hh }, { x: at.x - hw, y: at.y + hh });
  }
  return (dx * dx) / (hw * hw) + (dy * dy) / (hh * hh) <= 1;
}

/** The box a count symbol covers, for box selection. */
export function symbolBox(at: Point, shape: unknown, size: SymbolSize): Rect {
  if ('r' in size) {
    if (shape === 'triangle') {
      const f = size.r * Math.sqrt(3);
      return { x: at.x - size.r, y: at.y - f / 1.5, w: 2 * size.r, h: 1.5 * f };
    }
    return { x: at.x - size.r, y: at.y - size.r, w: 2 * size.r, h: 2 * size.r };
  }
  return { x: at.x - size.w / 2, y: at.y - size.h / 2, w: size.w, h: size.h };
}

/** Edges between consecutive points only; zero-length edges never hit. */
function edgeHit(p: Point, path: readonly Point[], radius: number): boolean {
  for (let i = 0; i + 1 < path.length; i++) {
    const a = path[i], b = path[i + 1];
    if (a.x === b.x && a.y === b.y) continue;
    if (closestPointOnSegment(p, a, b).distance <= radius) return true;
  }
  return false;
}

/** How the pointer hits one markup; null when it misses. */
function hitOne(p: Point, markup: MarkupData, view: HitView): MarkupHit | null {
  const radius = HIT_RADIUS_PX / scaleOf(view);
  if (markup.type === 'count') {
    const size = symbolSizeOf(markup, view);
    const points = markup.paths[0] ?? [];
    const index = points.findIndex((at) => insideSymbol(p, at, markup.properties.shape, size) || distance(p, at) <= radius);
    return index < 0 ? null : { markupId: markup.id, pointIndex: index };
  }
  if (markup.type === 'legend') {
    const ring = markup.paths[0] ?? [];
    if (ring.length < 3) return null;
    const [a, , c] = ring;
    const inside = p.x >= Math.min(a.x, c.x) && p.x <= Math.max(a.x, c.x) && p.y >= Math.min(a.y, c.y) && p.y <= Math.max(a.y, c.y);
    return inside ? { markupId: markup.id } : null;
  }
  const edge = markup.paths.findIndex((path) => edgeHit(p, path, radius));
  if (edge >= 0) return { markupId: markup.id, shapeIndex: edge };
  if (markup.type === 'area' || markup.type === 'highlight') {
    const ring = markup.paths.findIndex((path) => path.length >= 3 && pointInPolygon(p, path));
    if (ring >= 0) return { markupId: markup.id, shapeIndex: ring };
  }
  return null;
}

/**
 * The markup under the pointer: from the top of the page's list (its last) down, hidden markups
 * and those whose box misses the probe box skipped.
 */
export function hitTestMarkups(p: Point, markups: readonly MarkupData[], view: HitView): MarkupHit | null {
  const probe = PROBE_PX / scaleOf(view);
  const probeBox = { x: p.x - probe, y: p.y - probe, w: 2 * probe, h: 2 * probe };
  for (let i = markups.length - 1; i >= 0; i--) {
    const markup = markups[i];
    if (markup.properties.hidden) continue;
    const bounds = markupBounds(markup);
    if (!bounds || !rectsMeet(bounds, probeBox)) continue;
    const hit = hitOne(p, markup, view);
    if (hit) return hit;
  }
  return null;
}

/** The first vertex (paths in order, points in order) of the given markups within the radius in pixels. */
export function vertexNear(p: Point, markups: readonly MarkupData[], view: HitView, radiusPx: number, shapes: Readonly<Record<string, readonly number[]>> = {}): VertexHit | null {
  const radius = radiusPx / scaleOf(view);
  for (const markup of markups) {
    if (markup.properties.hidden || !hasGrabbableVertices(markup)) continue;
    const only = shapes[markup.id];
    for (let pathIndex = 0; pathIndex < markup.paths.length; pathIndex++) {
      if (only && only.length > 0 && !only.includes(pathIndex)) continue;
      const pointIndex = markup.paths[pathIndex].findIndex((q) => distance(p, q) <= radius);
      if (pointIndex >= 0) return { markupId: markup.id, pathIndex, pointIndex };
    }
  }
  return null;
}

/** What a box catches of one markup: a count's points, any other markup's paths; null when nothing. */
export function boxCatch(markup: MarkupData, box: Rect, view: HitView): { points?: number[]; shapes?: number[] } | null {
  const inBox = (q: Point) => q.x >= box.x && q.x <= box.x + box.w && q.y >= box.y && q.y <= box.y + box.h;
  if (markup.type === 'count') {
    const size = symbolSizeOf(markup, view);
    const points: number[] = [];
    (markup.paths[0] ?? []).forEach((q, i) => (inBox(q) || rectsMeet(symbolBox(q, markup.properties.shape, size), box)) && points.push(i));
    return points.length > 0 ? { points } : null;
  }
  const shapes: number[] = [];
  markup.paths.forEach((path, i) => path.some(inBox) && shapes.push(i));
  return shapes.length > 0 ? { shapes } : null;
}

export type ContextTarget =
  | { type: 'add_point'; markupId: string; pathIndex: number; edgeIndex: number; point: Point; isArea: boolean }
  | { type: 'area_context'; markupId: string; ringIndex: number };

const EDGE_TYPES = new Set(['area', 'linear', 'segment', 'highlight']);

/** The right-click's target: an edge to insert a vertex into, or the area ring under the pointer. */
export function contextTarget(p: Point, markups: readonly MarkupData[], view: HitView): ContextTarget | null {
  const f = HIT_RADIUS_PX / scaleOf(view);
  for (const markup of markups) {
    if (markup.type === 'legend' || markup.properties.hidden || !EDGE_TYPES.has(markup.type)) continue;
    const closed = markup.type === 'area' || markup.type === 'highlight';
    for (let pathIndex = 0; pathIndex < markup.paths.length; pathIndex++) {
      const edge = nearestEdge(p, markup.paths[pathIndex], f, closed);
      if (edge) return { type: 'add_point', markupId: markup.id, pathIndex, edgeIndex: edge.index, point: edge.point, isArea: markup.type === 'area' };
    }
  }
  for (const markup of markups) {
    if (markup.type !== 'area' || markup.properties.hidden) continue;
    const holes = new Set(holeIndicesOf(markup));
    const ringIndex = markup.paths.findIndex((ring, i) => !holes.has(i) && ring.length >= 3 && pointInPolygon(p, ring));
    if (ringIndex >= 0) return { type: 'area_context', markupId: markup.id, ringIndex };
  }
  return null;
}
