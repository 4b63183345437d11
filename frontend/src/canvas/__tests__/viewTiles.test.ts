import { describe, expect, it } from "vitest";
import { firstImageZoom } from "../firstImage";
import type { PageBox } from "../pageBox";
import { readRgbaBody } from "../rgbaBody";
import { tileLevel, ViewTiles, visibleTiles } from "../viewTiles";
import { fakeFetcher, silentLog } from "./fakeImages";

const HUGE: PageBox = [0, 0, 14400, 10187];
const screen = { width: 1280, height: 800 };

describe("first image zoom", () => {
  it.each([
    // letter on 1280 x 800: 800 / 792 * 0.9 = 0.909...
    [[0, 0, 612, 792], 1, 0.91],
    [[0, 0, 612, 792], 2, 1.819],
    [HUGE, 1, 0.071],
    [[0, 0, 100, 100], 1, 3], // never sharper than the zoom-3 image
  ] as const)("box %j at dpr %d draws at %d", (box, dpr, zoom) => {
    expect(firstImageZoom(box, screen, dpr)).toBe(zoom);
  });

  it("falls back to zoom 3 before the screen has a size", () => {
    expect(firstImageZoom([0, 0, 612, 792], { width: 0, height: 0 }, 1)).toBe(3);
  });
});

describe("tile plan", () => {
  it.each([
    // view scale, dpr, zoom of the image beneath, level
    [0.0235, 1, 0.071, null], // fitted: the first image is sharp enough
    [0.1, 1, 0.071, 0.375],
    [0.3, 1, 0.071, 1.5],
    [0.5, 1, 0.071, 1.5],
    [0.51, 1, 0.071, 3],
    [0.6, 2, 0.071, 3],
    [20, 2, 0.071, 3],
    [1, 1, 0, 3],
    [0.2, 1, 1.5, null],
  ])("scale %d at dpr %d over zoom %d needs level %s", (scale, dpr, floor, level) => {
    expect(tileLevel(scale, dpr, floor)).toBe(level);
  });

  it("covers only the screen, on a grid from the box origin", () => {
    // Scale 1: one world unit per pixel, so the screen shows 426.7 x 266.7 points from (1000, 500).
    const view = { scale: 1, x: -3000, y: -1500 };
    const tiles = visibleTiles(view, screen, [0, 0, 14400, 10187], 3);
    // 1024-pixel tiles at zoom 3 are 341 points: columns 2..4, rows 1..2.
    expect(tiles.map((t) => [t.x, t.y, t.w, t.h])).toEqual([
      [682, 341, 341, 341],
      [1023, 341, 341, 341],
      [1364, 341, 341, 341],
      [682, 682, 341, 341],
      [1023, 682, 341, 341],
      [1364, 682, 341, 341],
    ]);
    const offset = visibleTiles({ scale: 1, x: -3000 + 300, y: 0 }, screen, [100, 50, 14500, 10237], 3);
    expect(offset[0]).toEqual({ x: 782, y: 50, w: 341, h: 341 });
  });

  it("cuts the last row and column at the page edge and finds nothing off the page", () => {
    const box: PageBox = [0, 0, 1000, 700];
    const tiles = visibleTiles({ scale: 0.35, x: 0, y: 0 }, screen, box, 3);
    expect(Math.max(...tiles.map((t) => t.x + t.w))).toBe(1000);
    expect(Math.max(...tiles.map((t) => t.y + t.h))).toBe(700);
    expect(tiles.reduce((a, t) => a + t.w * t.h, 0)).toBe(1000 * 700);
    expect(visibleTiles({ scale: 1, x: 5000, y: 0 }, screen, box, 3)).toEqual([]);
  });
});

const sizeOf = (body: Uint8Array) => {
  const { width, height } = readRgbaBody(body);
  return { width, height };
};

/** `making` holds tiles whose texture is still being made (as in a worker) when `later`. */
function controller(status: (url: string) => number = () => 200, budget?: number, later = false) {
  const net = fakeFetcher(status);
  const making: (() => void)[] = [];
  const destroyed: string[] = [];
  const { lines, log } = silentLog();
  const shown = new Set<string>();
  const errors: string[] = [];
  let n = 0;
  const tiles = new ViewTiles<string>({
    fetcher: net.fetcher,
    url: (route) => route,
    makeTexture: (body) => {
      const made = { tile: `t${n++}`, ...sizeOf(body) };
      return later ? new Promise((resolve) => making.push(() => resolve(made))) : made;
    },
    showTile: (t) => shown.add(t),
    destroyTile: (t) => {
      shown.delete(t);
      destroyed.push(t);
    },
    log,
    failure: { tag: "[usePdfRenderer]", message: "Failed to load PDF page" },
    onError: (m) => errors.push(m),
  }, budget);
  return { net, lines, shown, errors, tiles, making, destroyed };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("view tiles", () => {
  it("fetches the screen's tiles once, four at a time, at the level the view needs", async () => {
    const c = controller();
    c.tiles.setPage({ documentId: "d", pageIndex: 0, box: HUGE, floorZoom: 0.071 });
    const frame = { view: { scale: 1, x: -3000, y: -1500 }, screen, dpr: 1 };
    c.tiles.onFrame(frame);
    expect(c.net.calls).toHaveLength(4);
    expect(c.net.calls[0].url).toBe("/rgba/tile/d/0.png?zoom=3&x=682&y=341&w=341&h=341");
    await settle();
    c.tiles.onFrame(frame);
    await settle();
    expect(c.net.calls).toHaveLength(6);
    expect(c.shown.size).toBe(6);
    c.tiles.onFrame(frame); // nothing new
    expect(c.net.calls).toHaveLength(6);
    // Fitted again: nothing more is fetched and what is there stays (within the budget).
    c.tiles.onFrame({ view: { scale: 0.0235, x: 0, y: 0 }, screen, dpr: 1 });
    expect(c.net.calls).toHaveLength(6);
    expect(c.shown.size).toBe(6);
  });

  it("never holds more than the budget beyond what the screen needs, dropping the least recently needed", async () => {
    // The fake answers 64 x 64 bodies (16 KiB): a budget of ten tiles.
    const tileBytes = 64 * 64 * 4;
    const c = controller(() => 200, 10 * tileBytes);
    c.tiles.setPage({ documentId: "d", pageIndex: 0, box: HUGE, floorZoom: 0.071 });
    const frameAt = (x: number) => ({ view: { scale: 1, x: -x, y: -1500 }, screen, dpr: 1 });
    const load = async (x: number) => {
      for (let k = 0; k < 3; k++) {
        c.tiles.onFrame(frameAt(x));
        await settle();
      }
      c.tiles.onFrame(frameAt(x));
    };
    await load(3000); // six tiles
    const first = new Set(c.shown);
    await load(3000 + 3 * 1023); // three columns on: six new tiles, twelve held in all
    expect(c.tiles.stats.tiles).toBe(10);
    expect(c.tiles.stats.bytes).toBe(10 * tileBytes);
    // What went were tiles of the first view, not of this one.
    expect([...first].filter((t) => !c.shown.has(t))).toHaveLength(2);
    await load(3000 + 30 * 1023); // far away: only its own six tiles and four others stay
    expect(c.tiles.stats.tiles).toBe(10);
    expect(c.shown.size).toBe(10);
  });

  it("drops everything on a new page, lands nothing late, and reports a failure once", async () => {
    const c = controller((u) => (u.includes("x=682") ? 500 : 200));
    c.tiles.setPage({ documentId: "d", pageIndex: 0, box: HUGE, floorZoom: 0.071 });
    const frame = { view: { scale: 1, x: -3000, y: -1500 }, screen, dpr: 1 };
    c.tiles.onFrame(frame);
    c.tiles.setPage({ documentId: "d", pageIndex: 1, box: HUGE, floorZoom: 0.071 });
    await settle();
    expect(c.shown.size).toBe(0);
    c.tiles.onFrame(frame);
    await settle();
    c.tiles.onFrame(frame);
    await settle();
    c.tiles.onFrame(frame);
    expect(c.errors).toEqual(["Failed to load PDF page"]);
    expect(c.net.calls.filter((k) => k.url.includes("/1.png") && k.url.includes("x=682&y=341")).length).toBe(1);
  });

  it("aborts the fetches of a page left, and destroys a texture that was still being made", async () => {
    const c = controller(() => 200, undefined, true);
    c.tiles.setPage({ documentId: "d", pageIndex: 0, box: HUGE, floorZoom: 0.071 });
    c.tiles.onFrame({ view: { scale: 1, x: -3000, y: -1500 }, screen, dpr: 1 });
    await settle();
    expect(c.making).toHaveLength(4);
    c.tiles.setPage(null);
    expect(c.net.calls.every((k) => k.signal?.aborted)).toBe(true);
    c.making.splice(0).forEach((f) => f());
    await settle();
    expect(c.shown.size).toBe(0);
    expect(c.destroyed).toEqual(["t0", "t1", "t2", "t3"]);
    expect(c.tiles.stats).toEqual({ tiles: 0, bytes: 0 });
  });
});
