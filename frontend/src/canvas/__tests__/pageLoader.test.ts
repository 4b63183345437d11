import { describe, expect, it } from "vitest";
import { loadPageImage, type PageLoadTarget } from "../pageLoader";
import type { PageBox } from "../pageBox";
import { fakeFetcher, silentLog } from "./fakeImages";

function target(current = () => true) {
  const events: string[] = [];
  const t: PageLoadTarget<string> = {
    isCurrent: current,
    isMounted: () => true,
    makeTexture: (img) => `${img.width}x${img.height}`,
    showPage: (tex) => events.push(`page ${tex}`),
    beginTiles: (size) => events.push(`tiles ${size.width}x${size.height}`),
    addTile: (tex, at) => events.push(`tile ${tex} at ${at.x},${at.y}`),
  };
  return { t, events };
}

function request(status: (url: string) => number, box: PageBox = [0, 0, 3000, 2000]) {
  const net = fakeFetcher(status);
  const { lines, log } = silentLog();
  let boxCalls = 0;
  return {
    net,
    lines,
    boxCalls: () => boxCalls,
    req: {
      fetcher: net.fetcher,
      url: (route: string) => "http://h/korvanel" + route,
      documentId: "d",
      pageIndex: 2,
      pageBox: async () => (boxCalls++, box),
      log,
    },
  };
}

describe("page load", () => {
  it("shows the whole page when it fits", async () => {
    const r = request(() => 200);
    const { t, events } = target();
    expect(await loadPageImage(r.req, t)).toBe("page");
    expect(events).toEqual(["page 2x2"]);
    expect(r.net.calls.map((c) => [c.url, c.accept])).toEqual([["http://h/korvanel/rgba/page/d/2.png?zoom=3", "application/x-mupdf-rgba"]]);
    expect(r.boxCalls()).toBe(0);
  });

  it("falls back to six tiles of a 3000 x 2000 point page answered with 413", async () => {
    const r = request((url) => (url.includes("/rgba/page/") ? 413 : 200), [100, 100, 3100, 2100]);
    const { t, events } = target();
    expect(await loadPageImage(r.req, t)).toBe("tiles");
    expect(events[0]).toBe("tiles 9000x6000");
    expect(events.slice(1).sort()).toEqual(
      ["tile 64x64 at 0,0", "tile 64x64 at 4095,0", "tile 64x64 at 8190,0", "tile 64x64 at 0,4095", "tile 64x64 at 4095,4095", "tile 64x64 at 8190,4095"].sort(),
    );
    const tiles = r.net.calls.slice(1).map((c) => c.url.replace("http://h/korvanel", ""));
    expect(tiles[0]).toBe("/rgba/tile/d/2.png?zoom=3&x=100&y=100&w=1365&h=1365");
    expect(tiles[5]).toBe("/rgba/tile/d/2.png?zoom=3&x=2830&y=1465&w=270&h=635");
    expect(r.lines).toContain("[usePdfRenderer] Full page render too large, falling back to tiled renderer");
  });

  it("fails on another status, a bad page box or a failed tile", async () => {
    const cases: [number, (url: string) => number, PageBox, string][] = [
      [0, () => 404, [0, 0, 1, 1], "Failed to fetch RGBA: 404"],
      [1, (u) => (u.includes("/page/") ? 413 : 200), [0, 0, 0, 5], "Invalid page dimensions: 0 x 5"],
      [2, (u) => (u.includes("/page/") ? 413 : u.includes("x=1365&y=1365") ? 500 : 200), [0, 0, 3000, 2000], "Tile fetch failed: 500"],
    ];
    for (const [, status, box, message] of cases) {
      const r = request(status, box);
      await expect(loadPageImage(r.req, target().t), message).rejects.toThrow(message);
    }
  });

  it("drops answers for a page no longer shown", async () => {
    const whole = request(() => 200);
    const stale = target(() => false);
    expect(await loadPageImage(whole.req, stale.t)).toBe("stale");
    expect(stale.events).toEqual([]);
    expect(whole.lines).toContain("[usePdfRenderer] Stale load detected, dropping");

    // The page changes once the first tile is in: later tiles are neither shown nor all fetched.
    const tiled = request((u) => (u.includes("/page/") ? 413 : 200));
    const moving = target(() => moving.events.length < 2);
    expect(await loadPageImage(tiled.req, moving.t)).toBe("stale");
    expect(moving.events).toHaveLength(2);
    expect(tiled.net.calls.length).toBeLessThan(7);
  });
});
