import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ViewState, throttled } from '../ViewState';

class Counter extends ViewState<{ n: number; busy: boolean }> {
  constructor() {
    super({ n: 0, busy: true });
  }
  set(n: number, busy = true) {
    this.update({ n, busy });
  }
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('throttled subscriptions', () => {
  it('while busy: one call per interval with the state of its end, the last change never lost', () => {
    const c = new Counter();
    const seen: number[] = [];
    const stop = throttled(c.subscribe, 100, () => c.state.busy)(() => seen.push(c.state.n));
    for (let i = 1; i <= 25; i++) {
      c.set(i, i < 25);
      vi.advanceTimersByTime(10);
    }
    expect(seen).toEqual([10, 20]);
    vi.advanceTimersByTime(100);
    expect(seen).toEqual([10, 20, 25]);
    // Idle: every change at once (a typed key shows at once).
    c.set(26, false);
    c.set(27, false);
    expect(seen).toEqual([10, 20, 25, 26, 27]);
    stop();
    c.set(30);
    vi.advanceTimersByTime(200);
    expect(seen).toHaveLength(5);
  });
});
