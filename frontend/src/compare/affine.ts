// The overlay's placement in the base page's world: an affine map, its inverse, and the map that
// takes three overlay points onto three base points.
import type { Point } from '../geometry/types';

/** x' = a x + c y + tx, y' = b x + d y + ty. */
export interface Affine {
  a: number;
  b: number;
  c: number;
  d: number;
  tx: number;
  ty: number;
}

export const IDENTITY: Affine = { a: 1, b: 0, c: 0, d: 1, tx: 0, ty: 0 };

/** Below this the three points lie on one line. */
const MIN_DET = 0.000001;

export function applyAffine(m: Affine, p: Point): Point {
  return { x: m.a * p.x + m.c * p.y + m.tx, y: m.b * p.x + m.d * p.y + m.ty };
}

/** The inverse map, or null when the map squashes the plane. */
export function invertAffine(m: Affine): Affine | null {
  const det = m.a * m.d - m.b * m.c;
  if (!(Math.abs(det) >= MIN_DET)) return null;
  const a = m.d / det;
  const b = -m.b / det;
  const c = -m.c / det;
  const d = m.a / det;
  return { a, b, c, d, tx: -(a * m.tx + c * m.ty), ty: -(b * m.tx + d * m.ty) };
}

function triangleDet([p1, p2, p3]: readonly [Point, Point, Point]): number {
  return p1.x * (p2.y - p3.y) - p1.y * (p2.x - p3.x) + (p2.x * p3.y - p3.x * p2.y);
}

/** The map taking `from[i]` to `to[i]`; null when either set of points lies on one line (a
 * map onto a line would squash the overlay flat). */
export function affineFromPairs(from: readonly [Point, Point, Point], to: readonly [Point, Point, Point]): Affine | null {
  const det = triangleDet(from);
  if (Math.abs(det) < MIN_DET || Math.abs(triangleDet(to)) < MIN_DET) return null;
  const [{ x: x1, y: y1 }, { x: x2, y: y2 }, { x: x3, y: y3 }] = from;
  const solve = (f: number, h: number, m: number) => ({
    mX: (f * (y2 - y3) + h * (y3 - y1) + m * (y1 - y2)) / det,
    mY: (f * (x3 - x2) + h * (x1 - x3) + m * (x2 - x1)) / det,
    t: (f * (x2 * y3 - x3 * y2) + h * (x3 * y1 - x1 * y3) + m * (x1 * y2 - x2 * y1)) / det,
  });
  const u = solve(to[0].x, to[1].x, to[2].x);
  const v = solve(to[0].y, to[1].y, to[2].y);
  return { a: u.mX, c: u.mY, tx: u.t, b: v.mX, d: v.mY, ty: v.t };
}
