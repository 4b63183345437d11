import { describe, expect, it } from "vitest";
import { fitView, keyPanDelta, panBy, visibleWorldRect, wheelZoom } from "../viewTransform";
import { viewportTile } from "../viewportTile";

const worldUnder = (v: { scale: number; x: number; y: number }, p: { x: number; y: number }) => [
  (p.x - v.x) / v.scale,
  (p.y - v.y) / v.scale,
];

describe("wheel zoom", () => {
  it.each([
    [-100, 1.2],
    [3, 1 / 1.2],
    [-0.5, 1.2],
  ])("deltaY %d scales by %d and keeps the world point under the pointer", (deltaY, factor) => {
    const view = { scale: 1, x: 40, y: -20 };
    const pointer = { x: 300, y: 200 };
    const next = wheelZoom(view, pointer, deltaY)!;
    expect(next.scale).toBeCloseTo(factor);
    const [wx, wy] = worldUnder(next, pointer);
    const [ox, oy] = worldUnder(view, pointer);
    expect(wx).toBeCloseTo(ox);
    expect(wy).toBeCloseTo(oy);
  });

  it("does not zoom without vertical movement", () => {
    expect(wheelZoom({ scale: 1, x: 0, y: 0 }, { x: 5, y: 5 }, 0)).toBeNull();
    expect(wheelZoom({ scale: 1, x: 0, y: 0 }, { x: 5, y: 5 }, -0)).toBeNull();
  });

  it("stays between 0.1 and 20", () => {
    expect(wheelZoom({ scale: 19, x: 0, y: 0 }, { x: 0, y: 0 }, -1)!.scale).toBe(20);
    expect(wheelZoom({ scale: 0.11, x: 0, y: 0 }, { x: 0, y: 0 }, 1)!.scale).toBe(0.1);
  });
});

describe("pan and fit", () => {
  it("pans by screen movement and by held keys", () => {
    expect(panBy({ scale: 2, x: 1, y: 2 }, 10, -5)).toEqual({ scale: 2, x: 11, y: -3 });
    expect(keyPanDelta(new Set(["w", "a"]))).toEqual({ x: 15, y: 15 });
    expect(keyPanDelta(new Set(["s", "d"]))).toEqual({ x: -15, y: -15 });
    expect(keyPanDelta(new Set(["w", "s", "x"]))).toEqual({ x: 0, y: 0 });
  });

  it("fits a letter page image into a 1280 x 800 screen at 90 % and centres it", () => {
    const v = fitView({ width: 1836, height: 2376 }, { width: 1280, height: 800 })!;
    expect(v.scale).toBeCloseTo((800 / 2376) * 0.9);
    expect(v.y).toBeCloseTo((800 - 2376 * v.scale) / 2);
    expect(v.x).toBeCloseTo((1280 - 1836 * v.scale) / 2);
    expect(fitView({ width: 0, height: 10 }, { width: 100, height: 100 })).toBeNull();
  });

  it("maps the screen back to the world", () => {
    expect(visibleWorldRect({ scale: 2, x: -100, y: 50 }, { width: 800, height: 600 })).toEqual({
      minX: 50,
      minY: -25,
      maxX: 450,
      maxY: 275,
    });
  });
});

describe("viewport tile", () => {
  const letter = [0, 0, 612, 792] as const;
  it.each([
    [10, 2, 60],
    [20, 1, 60],
    [20, 2, 72],
    [1.25, 1, 4],
    [0.5, 1, 3],
  ])("at view scale %d and pixel ratio %d has zoom %d", (scale, dpr, zoom) => {
    expect(viewportTile({ scale, x: 0, y: 0 }, { width: 800, height: 600 }, dpr, letter)?.zoom).toBe(zoom);
  });

  it("covers the visible points, widened to whole points and clamped to the page box", () => {
    // Scale 2: one point is 6 screen pixels; the view starts 100.5 points in and 10 points above.
    const view = { scale: 2, x: -603, y: 60 };
    expect(viewportTile(view, { width: 600, height: 600 }, 1, letter)?.rect).toEqual({ x: 100, y: 0, w: 101, h: 90 });
    expect(viewportTile(view, { width: 600, height: 600 }, 1, [50, 20, 662, 812])?.rect).toEqual({ x: 150, y: 20, w: 101, h: 90 });
    expect(viewportTile({ scale: 2, x: 5000, y: 0 }, { width: 600, height: 600 }, 1, letter)).toBeNull();
  });
});
