import { describe, expect, it } from 'vitest';
import type { Graphics } from 'pixi.js';
import { ellipsePoints, paintOps } from '../pixi/paintOps';
import type { DrawOp } from '../plan';

// Records the calls a Graphics object receives, with their first arguments.
function recorder() {
  const calls: string[] = [];
  const target = new Proxy({} as Record<string, unknown>, {
    get: (_, name: string) => (...args: unknown[]) => {
      const first = args[0];
      const shown = typeof first === 'object' && first !== null && !Array.isArray(first) ? JSON.stringify(first) : String(first ?? '');
      calls.push(`${name}(${shown})`);
      return target;
    },
  });
  return { g: target as unknown as Graphics, calls };
}

const stroke = { width: 2, color: 1, alpha: 1 };

describe('paintOps', () => {
  it.each<[string, DrawOp, string[]]>([
    [
      'a shell cuts each hole after its fill',
      { kind: 'shell', ring: [{ x: 0, y: 0 }, { x: 9, y: 0 }, { x: 9, y: 9 }], holes: [[{ x: 1, y: 1 }, { x: 2, y: 1 }, { x: 2, y: 2 }]], fill: { color: 5, alpha: 0.4 } },
      ['poly(0,0,9,0,9,9)', 'fill({"color":5,"alpha":0.4})', 'poly(1,1,2,1,2,2)', 'cut()'],
    ],
    [
      'a polyline strokes with round caps and joins',
      { kind: 'polyline', points: [{ x: 0, y: 0 }, { x: 1, y: 1 }], closed: false, stroke },
      ['poly(0,0,1,1)', 'stroke({"width":2,"color":1,"alpha":1,"cap":"round","join":"round"})'],
    ],
    [
      'dashes are one stroke with flat caps',
      { kind: 'segments', segments: [[{ x: 0, y: 0 }, { x: 1, y: 0 }], [{ x: 2, y: 0 }, { x: 3, y: 0 }]], stroke },
      ['moveTo(0)', 'lineTo(1)', 'moveTo(2)', 'lineTo(3)', 'stroke({"width":2,"color":1,"alpha":1,"cap":"butt"})'],
    ],
    ['no dashes, no stroke', { kind: 'segments', segments: [], stroke }, []],
    [
      'a badge is a rounded rectangle, filled then outlined',
      { kind: 'rect', x: 1, y: 2, w: 3, h: 4, radius: 2, fill: { color: 0, alpha: 1 }, stroke },
      ['roundRect(1)', 'fill({"color":0,"alpha":1})', 'stroke({"width":2,"color":1,"alpha":1})'],
    ],
  ])('%s', (_, op, expected) => {
    const { g, calls } = recorder();
    paintOps(g, [op]);
    expect(calls).toEqual(expected);
  });
});

describe('circles for their size on screen', () => {
  it.each([
    [0.5, 12],
    [20, 26],
    [100, 126],
    [1000, 128],
  ])('a radius of %d pixels gets %d points', (r, n) => {
    expect(ellipsePoints(r)).toBe(n);
  });

  it('draws a count symbol of 66 world units at view scale 0.3 as a 25-point polygon within a quarter pixel', () => {
    const polys: number[][] = [];
    const g = new Proxy({} as Record<string, unknown>, {
      get: (_, name: string) => (...args: unknown[]) => {
        if (name === 'poly') polys.push(args[0] as number[]);
        return g;
      },
    }) as unknown as Graphics;
    paintOps(g, [{ kind: 'circle', center: { x: 100, y: 50 }, radius: 66, fill: { color: 1, alpha: 1 } }], 0.3);
    expect(polys).toHaveLength(1);
    const pts = polys[0];
    expect(pts.length).toBe(50);
    for (let i = 0; i < pts.length; i += 2) expect(Math.hypot(pts[i] - 100, pts[i + 1] - 50)).toBeCloseTo(66, 9);
    // The chord's midpoint falls short of the rim by under a quarter pixel on screen.
    expect(66 * (1 - Math.cos(Math.PI / 25)) * 0.3).toBeLessThan(0.25);
  });
});
