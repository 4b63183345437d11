import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PAN_CACHE_IDLE_MS, PanCache, type CacheableLayer } from "../scene/panCache";

function layer(width: number, height: number) {
  const calls: (false | number)[] = [];
  const l: CacheableLayer = {
    destroyed: false,
    getLocalBounds: () => ({ width, height }),
    cacheAsTexture: (o) => void calls.push(o === false ? false : o.resolution),
  };
  return { l, calls };
}

function setup(width = 1836, height = 2376) {
  const markups = layer(width, height);
  const labels = layer(width, height);
  let frames = 0;
  const culling = { culls: 0, uncull: vi.fn(), cull: () => (culling.culls++, true) };
  const cache = new PanCache([markups.l, labels.l], () => frames++, culling);
  return { cache, markups, labels, culling, frames: () => frames };
}

const screen = { width: 1280, height: 800 };

describe("pan cache", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("caches the layers at the first frame that only pans, at the view's device resolution", () => {
    const c = setup();
    c.cache.beforeFrame({ scale: 0.3, x: 0, y: 0 }, screen, 2);
    expect(c.markups.calls).toEqual([]); // a still frame is drawn directly
    c.cache.beforeFrame({ scale: 0.3, x: 5, y: 2 }, screen, 2);
    expect(c.markups.calls).toEqual([0.6]);
    expect(c.labels.calls).toEqual([0.6]);
    expect(c.culling.uncull).toHaveBeenCalledOnce(); // nothing culled inside the texture
    c.cache.beforeFrame({ scale: 0.3, x: 10, y: 4 }, screen, 2);
    expect(c.markups.calls).toEqual([0.6]); // reused while panning
    expect(c.cache.cached).toBe(true);
  });

  it.each([
    ["a change of content", (c: ReturnType<typeof setup>) => c.cache.invalidate()],
    ["stillness", () => vi.advanceTimersByTime(PAN_CACHE_IDLE_MS + 1)],
  ])("drops the texture after %s", (_, event) => {
    const c = setup();
    c.cache.beforeFrame({ scale: 0.3, x: 0, y: 0 }, screen, 1);
    c.cache.beforeFrame({ scale: 0.3, x: 5, y: 2 }, screen, 1);
    event(c);
    expect(c.markups.calls).toEqual([0.3, false]);
    expect(c.cache.cached).toBe(false);
  });

  it("shows the texture scaled while zooming and draws directly once the zoom settles", () => {
    const c = setup();
    c.cache.beforeFrame({ scale: 0.3, x: 0, y: 0 }, screen, 1);
    c.cache.beforeFrame({ scale: 0.36, x: 0, y: 0 }, screen, 1); // a wheel step makes it
    c.cache.beforeFrame({ scale: 0.432, x: 0, y: 0 }, screen, 1); // the next ones reuse it
    expect(c.markups.calls).toEqual([0.36]);
    vi.advanceTimersByTime(PAN_CACHE_IDLE_MS + 1);
    expect(c.markups.calls).toEqual([0.36, false]);
    expect(c.frames()).toBe(1);
    c.cache.beforeFrame({ scale: 0.432, x: 0, y: 0 }, screen, 1); // still: drawn directly
    expect(c.markups.calls).toEqual([0.36, false]);
  });

  it("asks for a frame when stillness drops the texture, so the still view is drawn sharp", () => {
    const c = setup();
    c.cache.beforeFrame({ scale: 0.3, x: 0, y: 0 }, screen, 1);
    c.cache.beforeFrame({ scale: 0.3, x: 5, y: 2 }, screen, 1);
    vi.advanceTimersByTime(PAN_CACHE_IDLE_MS - 1);
    c.cache.beforeFrame({ scale: 0.3, x: 9, y: 2 }, screen, 1); // still panning: the wait restarts
    vi.advanceTimersByTime(PAN_CACHE_IDLE_MS - 1);
    expect(c.frames()).toBe(0);
    vi.advanceTimersByTime(2);
    expect(c.frames()).toBe(1);
  });

  it("culls instead when zoomed so far in that the texture would be too large", () => {
    const c = setup();
    c.cache.beforeFrame({ scale: 8, x: 0, y: 0 }, screen, 1);
    c.cache.beforeFrame({ scale: 8, x: 5, y: 2 }, screen, 1);
    expect(c.markups.calls).toEqual([]);
    expect(c.culling.culls).toBe(2);
  });
});
