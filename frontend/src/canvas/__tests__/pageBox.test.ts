import { describe, expect, it } from "vitest";
import { pageBoxSize } from "../pageBox";
import { pageImageRoute, plainNumber, tileImageRoute } from "../routes";

describe("page box", () => {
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
