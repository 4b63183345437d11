import { afterEach, describe, expect, it, vi } from "vitest";
import { afterNextFrame, FrameHold, FrameScheduler, latestOnly } from "../frameScheduler";
import { pageFilterMatrix } from "../pageFilter";
import { firstImageZoom } from "../firstImage";
import { neighbourPages, prefetchSteps } from "../prefetch";

function apply(m: number[] | null, rgb: [number, number, number]): number[] {
  if (!m) return rgb;
  const c = [...rgb, 1];
  return [0, 1, 2, 3].map((r) => m[r * 5] * c[0] + m[r * 5 + 1] * c[1] + m[r * 5 + 2] * c[2] + m[r * 5 + 3] * c[3] + m[r * 5 + 4]);
}

describe("page colour filter", () => {
  const orange: [number, number, number] = [1, 0.5, 0];
  const luma = 0.2126 + 0.7152 * 0.5;
  it.each([
    ["light", false, [1, 0.5, 0]],
    ["light", true, [luma, luma, luma, 1]],
    ["dark", false, [0, 0.5, 1, 1]],
    ["dark", true, [1 - luma, 1 - luma, 1 - luma, 1]],
  ] as const)("%s theme, monochrome %s", (theme, mono, expected) => {
    const out = apply(pageFilterMatrix(theme, mono), orange);
    expected.forEach((v, i) => expect(out[i]).toBeCloseTo(v));
  });

  it("leaves the page alone in the light colour theme", () => {
    expect(pageFilterMatrix("light", false)).toBeNull();
  });
});

describe("neighbour prefetch", () => {
  it.each([
    [0, 5, [], [1]],
    [2, 5, [1], [3]],
    [4, 5, [], [3]],
    [0, 1, [], []],
    [3, 5, [2, 4], []],
  ])("page %d of %d with %j deleted prefetches %j", (page, count, deleted, expected) => {
    expect(neighbourPages(page, count, (i) => deleted.includes(i))).toEqual(expected);
  });
});

describe("prefetch steps", () => {
  // First zooms on a 1000 x 700 screen: a letter page, a 36 x 24 in sheet, a 30 x 20 in one.
  const screen = { width: 1000, height: 700 };
  const letter = firstImageZoom([0, 0, 612, 792], screen, 1);
  const arch = firstImageZoom([0, 0, 2592, 1728], screen, 1);
  const near = firstImageZoom([0, 0, 2160, 1440], screen, 1);
  it.each([
    ["same-size neighbours share one first step", [4, 6], [letter, letter], [[letter, [4, 6]], [3, [4, 6]]]],
    ["each sheet of another size at its own first zoom", [4, 6], [arch, near], [[arch, [4]], [near, [6]], [3, [4, 6]]]],
    ["a neighbour whose box is unknown gets only zoom 3", [4, 6], [null, arch], [[arch, [6]], [3, [4, 6]]]],
    ["a page drawn at zoom 3 from the start gets no first step", [1], [3], [[3, [1]]]],
    ["no neighbours, no prefetch", [], [], []],
  ] as const)("%s", (_, pages, zooms, expected) => {
    expect(prefetchSteps(pages, zooms).map((s) => [s.zoom, s.pages])).toEqual(expected);
  });
});

describe("frame scheduling", () => {
  it("runs once per frame however often it is asked", () => {
    const frames: (() => void)[] = [];
    let runs = 0;
    const s = new FrameScheduler(
      () => runs++,
      (cb) => frames.push(cb),
      () => {},
    );
    s.schedule();
    s.schedule();
    s.schedule();
    expect(frames).toHaveLength(1);
    frames.shift()!();
    expect(runs).toBe(1);
    s.schedule();
    expect(frames).toHaveLength(1);
    let cancelled = 0;
    const now = new FrameScheduler(
      () => runs++,
      (cb) => frames.push(cb),
      () => cancelled++,
    );
    now.schedule();
    now.runNow();
    expect([runs, cancelled, now.pending]).toEqual([2, 1, false]);
  });

  it("delivers only the latest answer", async () => {
    const resolvers: ((v: number) => void)[] = [];
    const got: number[] = [];
    const ask = latestOnly(
      () => new Promise<number>((r) => resolvers.push(r)),
      (v) => got.push(v),
      () => {},
    );
    ask();
    ask();
    resolvers[1](2);
    resolvers[0](1);
    await Promise.resolve();
    await Promise.resolve();
    expect(got).toEqual([2]);
  });
});

describe("work after the frame that shows a page", () => {
  afterEach(() => vi.useRealTimers());

  /** Starts the wait; answers a probe of whether it has resolved and the frame callbacks asked. */
  function waiting(limitMs: number) {
    vi.useFakeTimers();
    const frames: (() => void)[] = [];
    let resolved = false;
    void afterNextFrame(limitMs, (cb) => frames.push(cb)).then(() => (resolved = true));
    const settled = async () => {
      await Promise.resolve();
      await Promise.resolve();
      return resolved;
    };
    return { frames, settled };
  }

  it("resolves in a task after the frame has begun, not inside it, and not again at the limit", async () => {
    const w = waiting(100);
    expect(w.frames).toHaveLength(1);
    w.frames[0]();
    expect(await w.settled()).toBe(false); // the frame's own drawing goes first
    await vi.advanceTimersByTimeAsync(0);
    expect(await w.settled()).toBe(true);
    expect(vi.getTimerCount()).toBe(0); // the limit was dropped with the frame
  });

  it("resolves at the limit when no frame comes (a hidden page), and a late frame changes nothing", async () => {
    const w = waiting(100);
    await vi.advanceTimersByTimeAsync(99);
    expect(await w.settled()).toBe(false);
    await vi.advanceTimersByTimeAsync(1); // the limit
    await vi.advanceTimersByTimeAsync(1); // the task after it
    expect(await w.settled()).toBe(true);
    w.frames[0]();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("frames held while a page image loads", () => {
  function hold() {
    const pending = new Map<number, () => void>();
    let next = 0;
    let drawn = 0;
    const h = new FrameHold(150, () => drawn++, {
      set: (cb) => (pending.set(++next, cb), next),
      clear: (id) => pending.delete(id as number),
    });
    const expire = () => [...pending.values()].forEach((cb) => cb());
    return { h, pending, expire, drawn: () => drawn };
  }

  it("holds nothing until started, and draws the held frame when the limit passes", () => {
    const t = hold();
    expect(t.h.hold()).toBe(false);
    t.h.start();
    expect([t.h.hold(), t.h.hold(), t.h.holding]).toEqual([true, true, true]);
    t.expire();
    expect([t.drawn(), t.h.holding, t.h.hold()]).toEqual([1, false, false]);
  });

  it("draws nothing at the limit when no frame was asked for or the image came first", () => {
    const idle = hold();
    idle.h.start();
    idle.expire();
    const shown = hold();
    shown.h.start();
    shown.h.hold();
    shown.h.stop();
    expect([idle.drawn(), shown.drawn(), shown.pending.size, shown.h.hold()]).toEqual([0, 0, 0, false]);
  });

  it("keeps a held frame across a new page load, with a fresh limit", () => {
    const t = hold();
    t.h.start();
    t.h.hold();
    t.h.start();
    expect(t.pending.size).toBe(1);
    t.expire();
    expect(t.drawn()).toBe(1);
  });
});
