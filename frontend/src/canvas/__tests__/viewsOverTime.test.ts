import { describe, expect, it } from 'vitest';
import { sameWorldPoint, ViewsOverTime } from '../viewsOverTime';
import type { Point, ViewTransform } from '../viewTransform';

const toWorld = (p: Point, v: ViewTransform) => ({ x: (p.x - v.x) / v.scale, y: (p.y - v.y) / v.scale });
const FITTED = { scale: 0.5, x: 20, y: 10 };
const ZOOMED = { scale: 0.6, x: -40, y: -30 };
const PANNED = { scale: 0.6, x: 60, y: -30 };
const PAGE = "doc:0";

describe('a press lands under the view shown when it happened', () => {
  // Fitted from 1000 ms, a wheel step made at 1900, a pan at 2300: the page handles the wheel
  // step ahead of presses made before it, so the canvas already shows ZOOMED when they arrive.
  const views = new ViewsOverTime();
  views.record(FITTED, 1000, PAGE);
  views.record(ZOOMED, 1900, PAGE);
  views.record(PANNED, 2300, PAGE);
  const screen = { x: 700, y: 450 };
  it.each([
    ['a press before the wheel step', 1500, FITTED],
    ['a press at the wheel step', 1900, ZOOMED],
    ['a press between the step and the pan', 2000, ZOOMED],
    ['a press after both', 2500, PANNED],
  ])('%s: the world point under that view', (_name, pressedAt, shown) => {
    const then = views.at(pressedAt)!.view;
    expect(then).toEqual(shown);
    const handled = sameWorldPoint(screen, then, PANNED);
    const world = toWorld(handled, PANNED);
    const expected = toWorld(screen, shown);
    expect(world.x).toBeCloseTo(expected.x, 9);
    expect(world.y).toBeCloseTo(expected.y, 9);
  });

  it('knows no view before the first one recorded', () => {
    expect(views.at(999)).toBeNull();
  });

  it('keeps the view shown as the last seconds began and drops those before it', () => {
    const kept = new ViewsOverTime();
    kept.record(FITTED, 0, PAGE);
    kept.record(ZOOMED, 1000, PAGE);
    kept.record(PANNED, 9000, PAGE);
    expect(kept.at(5000)?.view).toEqual(ZOOMED);
    expect(kept.at(500)).toBeNull();
  });

  it('keeps a bounded number of views while keys pan every frame', () => {
    const frames = new ViewsOverTime();
    for (let i = 0; i < 2000; i++) frames.record({ scale: 1, x: i, y: 0 }, 1000 + i, PAGE);
    expect(frames.at(2999)?.view).toEqual({ scale: 1, x: 1999, y: 0 });
    expect(frames.at(1000)).toBeNull();
  });
});
