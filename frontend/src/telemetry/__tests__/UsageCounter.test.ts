import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REPORT_MS, TICK_MS, UsageCounter, usagePlatform, type UsageReport } from '../UsageCounter';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The counter driven by the same two intervals the component sets up. */
function run(focused: boolean, send: (r: UsageReport) => Promise<unknown>) {
  const c = new UsageCounter(focused, send);
  c.platform = 'linux';
  const tick = setInterval(() => c.tick(), TICK_MS);
  const report = setInterval(() => void c.report(), REPORT_MS);
  return { c, unmount: () => (clearInterval(tick), clearInterval(report), c.report()) };
}

describe('usage telemetry', () => {
  it('a window that never has the focus reports nothing', async () => {
    const send = vi.fn(async () => null);
    const { unmount } = run(false, send);
    await vi.advanceTimersByTimeAsync(REPORT_MS * 2);
    await unmount();
    expect(send).not.toHaveBeenCalled();
  });

  it('forty focused minutes: 1,800 seconds at the half hour, the rest at unmount', async () => {
    const send = vi.fn(async () => null);
    const { unmount } = run(true, send);
    await vi.advanceTimersByTimeAsync(40 * 60_000);
    await unmount();
    expect(send.mock.calls).toEqual([[{ addSeconds: 1800, platform: 'linux' }], [{ addSeconds: 600, platform: 'linux' }]]);
  });

  it('only focused seconds count, and a failed report is added to the next', async () => {
    const send = vi.fn<(r: UsageReport) => Promise<unknown>>().mockRejectedValueOnce('offline').mockResolvedValue(null);
    const { c, unmount } = run(true, send);
    await vi.advanceTimersByTimeAsync(10 * TICK_MS);
    c.setFocused(false);
    await vi.advanceTimersByTimeAsync(REPORT_MS - 10 * TICK_MS);
    expect(send).toHaveBeenLastCalledWith({ addSeconds: 10, platform: 'linux' });
    c.setFocused(true);
    await vi.advanceTimersByTimeAsync(5 * TICK_MS);
    expect(c.beaconBody()).toBe(JSON.stringify({ addSeconds: 15, platform: 'linux' }));
    await unmount();
    expect(send).toHaveBeenLastCalledWith({ addSeconds: 15, platform: 'linux' });
    expect(console.error).toHaveBeenCalledWith('Failed to log usage:', 'offline');
  });

  it.each([
    ['macos', '', 'mac'],
    ['linux', '', 'linux'],
    ['windows', '', 'windows'],
    ['ios', '', 'windows'],
    [null, 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'mac'],
    [null, 'Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
    [null, 'Mozilla/5.0', 'windows'],
  ])('platform %s / %s → %s', (os, ua, expected) => expect(usagePlatform(os, ua)).toBe(expected));
});
