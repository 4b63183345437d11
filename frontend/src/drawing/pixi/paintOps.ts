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

/** Paints the plan's instructions into the object, in order, after what it already holds. */
export function paintOps(g: Graphics, ops: readonly DrawOp[]): void {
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
        g.circle(op.center.x, op.center.y, op.radius);
        finish(g, op.fill, op.stroke);
        break;
      case 'ellipse':
        g.ellipse(op.center.x, op.center.y, op.rx, op.ry);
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
