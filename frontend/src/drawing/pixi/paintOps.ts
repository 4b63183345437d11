import type { Graphics } from 'pixi.js';
import type { Path } from '../../geometry/types';
import type { DrawOp, Fill, Stroke } from '../plan';

function flat(points: Path): number[] {
  const out = new Array<number>(points.length * 2);
  points.forEach((p, i) => {
    out[i * 2] = p.x;
    out[i * 2 + 1] = p.y;
  });
  return out;
}

function finish(g: Graphics, fill?: Fill, stroke?: Stroke): void {
  if (fill) g.fill(fill);
  if (stroke) g.stroke(stroke);
}

/** Points of a circle or ellipse of this on-screen radius: about one per 5 pixels of its rim, so
 * the error stays under a quarter pixel. (PixiJS picks its count from the radius in world units,
 * which at a fitted sheet gives a 20-pixel count symbol some 200 points.) */
export function ellipsePoints(screenRadius: number): number {
  return Math.min(128, Math.max(12, Math.ceil((2 * Math.PI * screenRadius) / 5)));
}

function ellipse(g: Graphics, cx: number, cy: number, rx: number, ry: number, viewScale?: number): void {
  if (!viewScale || !(viewScale > 0)) {
    if (rx === ry) g.circle(cx, cy, rx);
    else g.ellipse(cx, cy, rx, ry);
    return;
  }
  const n = ellipsePoints(Math.max(rx, ry) * viewScale);
  const points = new Array<number>(n * 2);
  for (let i = 0; i < n; i++) {
    const a = (i / n) * 2 * Math.PI;
    points[i * 2] = cx + rx * Math.cos(a);
    points[i * 2 + 1] = cy + ry * Math.sin(a);
  }
  g.poly(points, true);
}

/** Paints the plan's instructions into the object, in order, after what it already holds.
 * With the view scale, circles and ellipses are made of as many points as their size on screen
 * needs. */
export function paintOps(g: Graphics, ops: readonly DrawOp[], viewScale?: number): void {
  for (const op of ops) {
    switch (op.kind) {
      case 'polyline':
        if (op.points.length < 2) break;
        g.poly(flat(op.points), op.closed).stroke({ ...op.stroke, cap: 'round', join: 'round' });
        break;
      case 'segments':
        if (op.segments.length === 0) break;
        for (const [a, b] of op.segments) g.moveTo(a.x, a.y).lineTo(b.x, b.y);
        g.stroke({ ...op.stroke, cap: 'butt' });
        break;
      case 'shell':
        g.poly(flat(op.ring), true).fill(op.fill);
        for (const hole of op.holes) g.poly(flat(hole), true).cut();
        break;
      case 'polygon':
        g.poly(flat(op.points), true);
        finish(g, op.fill, op.stroke);
        break;
      case 'circle':
        ellipse(g, op.center.x, op.center.y, op.radius, op.radius, viewScale);
        finish(g, op.fill, op.stroke);
        break;
      case 'ellipse':
        ellipse(g, op.center.x, op.center.y, op.rx, op.ry, viewScale);
        finish(g, op.fill, op.stroke);
        break;
      case 'rect':
        if (op.radius) g.roundRect(op.x, op.y, op.w, op.h, op.radius);
        else g.rect(op.x, op.y, op.w, op.h);
        finish(g, op.fill, op.stroke);
        break;
    }
  }
}
