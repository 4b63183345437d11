import { describe, expect, it } from 'vitest';
import type { Point } from '../../geometry/types';
import { affineFromPairs, applyAffine, IDENTITY, invertAffine, type Affine } from '../affine';

type Three = [Point, Point, Point];
const pts = (...xy: number[]): Three => [
  { x: xy[0], y: xy[1] },
  { x: xy[2], y: xy[3] },
  { x: xy[4], y: xy[5] },
];

function expectClose(actual: Affine | null, expected: Affine) {
  expect(actual).not.toBeNull();
  for (const k of Object.keys(expected) as (keyof Affine)[]) expect(actual![k]).toBeCloseTo(expected[k], 9);
}

describe('affineFromPairs', () => {
  it.each<[string, Three, Three, Affine]>([
    ['a shift of (10, 20)', pts(0, 0, 100, 0, 0, 100), pts(10, 20, 110, 20, 10, 120), { a: 1, b: 0, c: 0, d: 1, tx: 10, ty: 20 }],
    ['a quarter turn about the origin', pts(0, 0, 100, 0, 0, 100), pts(0, 0, 0, 100, -100, 0), { a: 0, b: 1, c: -1, d: 0, tx: 0, ty: 0 }],
    ['a quarter turn about (50, 50) with scale 2', pts(50, 50, 60, 50, 50, 60), pts(50, 50, 50, 70, 30, 50), { a: 0, b: 2, c: -2, d: 0, tx: 150, ty: -50 }],
  ])('%s', (_name, from, to, expected) => {
    const m = affineFromPairs(from, to);
    expectClose(m, expected);
    from.forEach((p, i) => {
      const q = applyAffine(m!, p);
      expect(q.x).toBeCloseTo(to[i].x, 9);
      expect(q.y).toBeCloseTo(to[i].y, 9);
    });
  });

  it.each<[string, Three, Three]>([
    ['overlay points on one line', pts(0, 0, 50, 50, 100, 100), pts(10, 20, 110, 20, 10, 120)],
    ['two overlay points the same', pts(0, 0, 0, 0, 0, 100), pts(10, 20, 110, 20, 10, 120)],
    ['base points on one line', pts(0, 0, 100, 0, 0, 100), pts(0, 0, 100, 0, 200, 0)],
    ['base points all the same', pts(0, 0, 100, 0, 0, 100), pts(5, 5, 5, 5, 5, 5)],
  ])('no map for %s', (_name, from, to) => {
    expect(affineFromPairs(from, to)).toBeNull();
  });
});

describe('invertAffine', () => {
  it('maps placed points back onto the overlay page', () => {
    const m = affineFromPairs(pts(50, 50, 60, 50, 50, 60), pts(50, 50, 50, 70, 30, 50))!;
    const inv = invertAffine(m)!;
    const back = applyAffine(inv, applyAffine(m, { x: 123, y: -45 }));
    expect(back.x).toBeCloseTo(123, 9);
    expect(back.y).toBeCloseTo(-45, 9);
    expectClose(invertAffine(IDENTITY), IDENTITY);
  });

  it('has none for a map onto a line', () => {
    expect(invertAffine({ a: 1, b: 2, c: 2, d: 4, tx: 0, ty: 0 })).toBeNull();
  });
});
