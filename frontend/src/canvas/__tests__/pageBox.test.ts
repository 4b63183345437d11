import { describe, expect, it } from "vitest";
import { fallbackTileSide, pageBoxSize, planFallbackTiles } from "../pageBox";
import { pageImageRoute, plainNumber, tileImageRoute } from "../routes";

describe("fallback tile plan", () => {
  it("cuts a 3000 x 2000 point page into 6 tiles, row by row", () => {
    const tiles = planFallbackTiles([0, 0, 3000, 2000]);
    expect(tiles.map((t) => [t.x, t.y, t.w, t.h])).toEqual([
      [0, 0, 1365, 1365],
      [1365, 0, 1365, 1365],
      [2730, 0, 270, 1365],
      [0, 1365, 1365, 635],
      [1365, 1365, 1365, 635],
      [2730, 1365, 270, 635],
    ]);
  });

  it("starts at the box origin and covers it exactly", () => {
    const box = [100, 50, 2692, 1778] as const;
    const tiles = planFallbackTiles(box);
    expect(tiles[0]).toEqual({ x: 100, y: 50, w: 1365, h: 1365 });
    expect(tiles.reduce((a, t) => a + t.w * t.h, 0)).toBe(2592 * 1728);
    expect(Math.max(...tiles.map((t) => t.x + t.w))).toBe(2692);
  });

  it.each([
    [3, 1365],
    [1, 4096],
    [5000, 1],
  ])("tile side at zoom %d is %d points", (zoom, side) => {
    expect(fallbackTileSide(zoom)).toBe(side);
  });

  it.each([
    [[0, 0, 0, 792], "Invalid page dimensions: 0 x 792"],
    [[10, 10, 5, 20], "Invalid page dimensions: -5 x 10"],
    [[0, 0, NaN, 1], "Invalid page dimensions: NaN x 1"],
  ] as const)("refuses the box %j", (box, message) => {
    expect(() => pageBoxSize(box)).toThrow(message);
  });
});

describe("page image routes", () => {
  it("builds the page and tile routes with plain numbers in the order zoom, x, y, w, h", () => {
    expect(pageImageRoute("doc-1", 4)).toBe("/rgba/page/doc-1/4.png?zoom=3");
    expect(tileImageRoute("doc-1", 0, 60, { x: 12, y: 0.5, w: 1e-7, h: 300 })).toBe(
      "/rgba/tile/doc-1/0.png?zoom=60&x=12&y=0.5&w=0.0000001&h=300",
    );
    expect(plainNumber(-2.5e-8)).toBe("-0.000000025");
  });
});
