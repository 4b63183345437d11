import { describe, expect, it } from 'vitest';
import { IDENTITY, type Affine } from '../affine';
import { overlayFrame } from '../overlayFrame';

// The base page's world [0, 2000] x [0, 1200] fills the screen.
const frame = { view: { scale: 0.5, x: 0, y: 0 }, screen: { width: 1000, height: 600 }, dpr: 2 };

describe('overlayFrame', () => {
  it.each([
    ['the identity', IDENTITY, { scale: 0.5, x: 0, y: 0 }, { width: 1000, height: 600 }],
    // Overlay points [-300, 1700] x [150, 1350] are on screen.
    ['a shift', { ...IDENTITY, tx: 300, ty: -150 }, { scale: 0.5, x: 150, y: -75 }, { width: 1000, height: 600 }],
    // (x, y) -> (1200 - y, x): overlay points [0, 1200] x [-800, 1200], the screen turned upright.
    ['a quarter turn', { a: 0, b: 1, c: -1, d: 0, tx: 1200, ty: 0 }, { scale: 0.5, x: 0, y: 400 }, { width: 600, height: 1000 }],
    // Drawn twice as large: half the overlay page, needing twice the resolution.
    ['an enlargement', { ...IDENTITY, a: 2, d: 2 }, { scale: 1, x: 0, y: 0 }, { width: 1000, height: 600 }],
    ['a map that squashes the page', { a: 1, b: 1, c: 1, d: 1, tx: 0, ty: 0 }, frame.view, frame.screen],
  ] as [string, Affine, typeof frame.view, typeof frame.screen][])('under %s the overlay page sees the screen as its own upright view', (_name, transform, view, screen) => {
    const seen = overlayFrame(frame, transform);
    const numbers = (v: typeof frame.view, s: typeof frame.screen) => [v.scale, v.x, v.y, s.width, s.height];
    numbers(seen.view, seen.screen).forEach((n, i) => expect(n).toBeCloseTo(numbers(view, screen)[i], 9));
    expect(seen.dpr).toBe(2);
  });
});
