import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HighResTileController, type TilePlacement } from "../highResTile";
import { fakeFetcher, silentLog } from "./fakeImages";

const LETTER = [0, 0, 612, 792] as const;
const screen = { width: 800, height: 600 };

function setup(status = 200, auto = true) {
  const net = fakeFetcher(() => status, auto);
  const { lines, log } = silentLog();
  const shown: { tile: number; at: TilePlacement }[] = [];
  const destroyed: number[] = [];
  const toasts: string[] = [];
  let made = 0;
  const ctl = new HighResTileController<number>({
    fetcher: net.fetcher,
    url: (route) => "http://host/korvanel" + route,
    hasContent: () => true,
    makeTexture: () => ++made,
    showTile: (tile, at) => shown.push({ tile, at }),
    destroyTile: (tile) => destroyed.push(tile),
    log,
    toast: (m) => toasts.push(m),
  });
  ctl.setPage("doc", 0, Promise.resolve(LETTER));
  const frame = (scale: number, x = 0, y = 0, dpr = 1) => ctl.onFrame({ view: { scale, x, y }, screen, dpr });
  return { ctl, net, lines, shown, destroyed, toasts, frame };
}

describe("high-resolution viewport tile", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits for 140 ms of stillness at view scale 1.25 and above, never below", async () => {
    const t = setup();
    await vi.advanceTimersByTimeAsync(0);
    t.frame(1.2);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.net.calls).toHaveLength(0);

    t.frame(1.25);
    await vi.advanceTimersByTimeAsync(139);
    expect(t.net.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.net.calls.map((c) => c.url)).toEqual(["http://host/korvanel/rgba/tile/doc/0.png?zoom=4&x=0&y=0&w=214&h=160"]);
    expect(t.net.calls[0].accept).toBe("application/x-mupdf-rgba");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shown).toEqual([{ tile: 1, at: { scale: 3 / 4, x: 0, y: 0 } }]);

    // Still frames after the tile arrived ask for nothing more.
    t.frame(1.25);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.net.calls).toHaveLength(1);
  });

  it("restarts the wait while the view moves, and drops the shown tile when it moves", async () => {
    const t = setup();
    await vi.advanceTimersByTimeAsync(0);
    t.frame(2);
    await vi.advanceTimersByTimeAsync(200);
    expect(t.shown).toHaveLength(1);
    for (let i = 1; i <= 5; i++) {
      t.frame(2, -30 * i, 0);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(t.destroyed).toEqual([1]);
    expect(t.net.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(40);
    expect(t.net.calls).toHaveLength(2);
    expect(t.net.calls[1].url).toContain("zoom=6&x=25&y=0&w=134&h=100");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shown[1].at).toEqual({ scale: 0.5, x: 75, y: 0 });
  });

  it("aborts the fetch in flight when the page changes, and drops late answers", async () => {
    const t = setup(200, false);
    await vi.advanceTimersByTimeAsync(0);
    t.frame(3);
    await vi.advanceTimersByTimeAsync(140);
    expect(t.net.calls).toHaveLength(1);
    t.ctl.setPage("doc", 1, Promise.resolve(LETTER));
    expect(t.net.calls[0].signal?.aborted).toBe(true);
    t.net.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shown).toHaveLength(0);
    expect(t.toasts).toHaveLength(0);

    // A zoom out while a fetch is pending drops its answer too.
    t.frame(3);
    await vi.advanceTimersByTimeAsync(140);
    t.frame(1);
    t.net.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shown).toHaveLength(0);
  });

  it("reports a failed tile once and keeps the page image", async () => {
    const t = setup(500);
    await vi.advanceTimersByTimeAsync(0);
    t.frame(4);
    await vi.advanceTimersByTimeAsync(150);
    expect(t.toasts).toEqual(["Failed to load high-resolution tile"]);
    expect(t.lines.some((l) => l.startsWith("[HighRes] Tile load failed Error: Tile fetch failed: 500"))).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.net.calls).toHaveLength(1);
  });

  it("fetches nothing until the page box is known", async () => {
    const t = setup();
    t.ctl.setPage("doc", 2, new Promise(() => {}));
    t.frame(4);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.net.calls).toHaveLength(0);
  });
});
