import type { ClosestPoint, NearestEdge, Path, Point, Rect } from './types';

// These run on every pointer move while drawing: single passes, no intermediate arrays.

export function distance(a: Point, b: Point): number {
  return Math.hypot(b.x - a.x, b.y - a.y);
}

/** Sum of the distances between consecutive points; the path is read as open. */
export function pathLength(path: Path): number {
  let total = 0;
  for (let i = 1; i < path.length; i++) total += distance(path[i - 1], path[i]);
  return total;
}

/** The point halfway along the path's length. */
export function pathMidpoint(path: Path): Point {
  if (path.length < 2) return path.length === 1 ? { x: path[0].x, y: path[0].y } : { x: 0, y: 0 };
  const half = pathLength(path) / 2;
  let walked = 0;
  for (let i = 1; i < path.length; i++) {
    const a = path[i - 1];
    const b = path[i];
    const length = distance(a, b);
    if (length === 0) continue;
    if (walked + length >= half) {
      const t = (half - walked) / length;
      return { x: a.x + t * (b.x - a.x), y: a.y + t * (b.y - a.y) };
    }
    walked += length;
  }
  const last = path[path.length - 1];
  return { x: last.x, y: last.y };
}

export function boundingRect(path: Path): Rect {
  if (path.length === 0) return { x: 0, y: 0, w: 0, h: 0 };
  let minX = path[0].x;
  let minY = path[0].y;
  let maxX = minX;
  let maxY = minY;
  for (const p of path) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  return { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}

/** Shoelace area of a ring, always non-negative. */
export function polygonArea(ring: Path): number {
  const n = ring.length;
  if (n < 3) return 0;
  let twice = 0;
  for (let i = 0; i < n; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return Math.abs(twice) / 2;
}

/** Area centroid of a ring; the mean of the points below 3 points, the first point for a degenerate ring. */
export function polygonCentroid(ring: Path): Point {
  const n = ring.length;
  if (n < 3) {
    if (n === 0) return { x: 0, y: 0 };
    let sx = 0;
    let sy = 0;
    for (const p of ring) {
      sx += p.x;
      sy += p.y;
    }
    return { x: sx / n, y: sy / n };
  }
  let crossSum = 0;
  let cx = 0;
  let cy = 0;
  for (let i = 0; i < n; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % n];
    const cross = a.x * b.y - b.x * a.y;
    crossSum += cross;
    cx += (a.x + b.x) * cross;
    cy += (a.y + b.y) * cross;
  }
  const area = crossSum / 2;
  if (area === 0) return { x: ring[0].x, y: ring[0].y };
  return { x: cx / (6 * area), y: cy / (6 * area) };
}

/** Even-odd rule; a point on a left edge counts as inside, on a right edge as outside. */
export function pointInPolygon(p: Point, ring: Path): boolean {
  const n = ring.length;
  if (n < 3) return false;
  let inside = false;
  for (let i = 0, j = n - 1; i < n; j = i++) {
    const pi = ring[i];
    const pj = ring[j];
    if (pi.y > p.y !== pj.y > p.y && p.x < ((pj.x - pi.x) * (p.y - pi.y)) / (pj.y - pi.y) + pi.x) {
      inside = !inside;
    }
  }
  return inside;
}

/** Tolerance, in world units, of a cut-out's first point lying on its shell's boundary. */
export const ON_RING_TOLERANCE = 1e-6;

/**
 * Whether a cut-out whose first point is `p` belongs to `ring`: the point lies inside it or on its
 * boundary. Snapping puts a cut-out's first point exactly on a shell's corner, where the even-odd
 * test alone may say outside while the quantity still subtracts the cut-out.
 */
export function ringHoldsPoint(p: Point, ring: Path): boolean {
  if (ring.length < 3) return false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    if (closestPointOnSegment(p, ring[j], ring[i]).distance <= ON_RING_TOLERANCE) return true;
  }
  return pointInPolygon(p, ring);
}

export function closestPointOnSegment(p: Point, a: Point, b: Point): ClosestPoint {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  if (lengthSquared === 0) return { point: { x: a.x, y: a.y }, distance: distance(p, a) };
  const t = Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared));
  const point = { x: a.x + t * dx, y: a.y + t * dy };
  return { point, distance: distance(p, point) };
}

/** The edge strictly nearer than `maxDistance`, or null; `closed` adds the edge from the last point back to the first. */
export function nearestEdge(p: Point, path: Path, maxDistance: number, closed = false): NearestEdge | null {
  const n = path.length;
  if (n < 2) return null;
  const edgeCount = closed ? n : n - 1;
  let best: NearestEdge | null = null;
  let bestDistance = maxDistance;
  for (let i = 0; i < edgeCount; i++) {
    const hit = closestPointOnSegment(p, path[i], path[(i + 1) % n]);
    if (hit.distance < bestDistance) {
      bestDistance = hit.distance;
      best = { index: i, point: hit.point, distance: hit.distance };
    }
  }
  return best;
}
