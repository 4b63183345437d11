import { describe, expect, it } from 'vitest';
import { placeTip, type TipSide } from '../tipPlacement';
import { createTipTimer, TIP_DELAY_MS, type TipOwner } from '../tipTimer';

describe('tooltip placement', () => {
  const viewport = { width: 1000, height: 800 };
  const tip = { width: 80, height: 20 };
  const box = (left: number, top: number) => ({ left, top, width: 40, height: 40 });
  it.each<[string, ReturnType<typeof box>, TipSide, { left: number; top: number; side: TipSide }]>([
    ['right of a rail button, centred on it', box(10, 100), 'right', { left: 56, top: 110, side: 'right' }],
    ['under a top bar button, centred on it', box(500, 10), 'bottom', { left: 480, top: 56, side: 'bottom' }],
    ['above, when asked', box(500, 400), 'top', { left: 480, top: 374, side: 'top' }],
    ['to the left, when asked', box(500, 400), 'left', { left: 414, top: 410, side: 'left' }],
    ['flipped to the left at the right edge', box(940, 100), 'right', { left: 854, top: 110, side: 'left' }],
    ['flipped above at the bottom edge', box(500, 770), 'bottom', { left: 480, top: 744, side: 'top' }],
    ['moved right to stay on screen at the left edge', box(0, 10), 'bottom', { left: 0, top: 56, side: 'bottom' }],
    ['moved up to stay on screen at the bottom edge', box(10, 785), 'right', { left: 56, top: 780, side: 'right' }],
  ])('%s', (_name, trigger, side, expected) => {
    expect(placeTip(trigger, tip, side, viewport)).toEqual(expected);
  });

  it('keeps the side asked for when neither side has room', () => {
    expect(placeTip(box(30, 100), { width: 500, height: 20 }, 'right', { width: 560, height: 800 }).side).toBe('right');
  });
});

describe('tooltip timing', () => {
  function setUp() {
    let now = 0;
    let pending: { at: number; fn: () => void } | null = null;
    const log: string[] = [];
    const timer = createTipTimer({
      now: () => now,
      after: (ms, fn) => {
        const entry = { at: now + ms, fn };
        pending = entry;
        return () => {
          if (pending === entry) pending = null;
        };
      },
    });
    const owner = (name: string): TipOwner => ({ open: () => log.push(`${name} open`), close: () => log.push(`${name} close`) });
    const wait = (ms: number) => {
      now += ms;
      if (pending && pending.at <= now) {
        const { fn } = pending;
        pending = null;
        fn();
      }
    };
    return { timer, owner, wait, log };
  }

  it('opens after the pointer rests on the trigger, not before, and closes when it leaves', () => {
    const { timer, owner, wait, log } = setUp();
    const a = owner('a');
    timer.hover(a);
    wait(TIP_DELAY_MS - 1);
    expect(log).toEqual([]);
    wait(1);
    timer.leave(a);
    expect(log).toEqual(['a open', 'a close']);
  });

  it('never opens a tip the pointer left before its delay ran out', () => {
    const { timer, owner, wait, log } = setUp();
    const a = owner('a');
    timer.hover(a);
    wait(100);
    timer.leave(a);
    wait(1000);
    expect(log).toEqual([]);
  });

  it('opens the next tip at once along a row of buttons, and with the delay again after a pause', () => {
    const { timer, owner, wait, log } = setUp();
    const [a, b, c] = [owner('a'), owner('b'), owner('c')];
    timer.hover(a);
    wait(TIP_DELAY_MS);
    timer.hover(b); // straight from one button to the next
    wait(50);
    timer.leave(b);
    wait(1000);
    timer.hover(c);
    expect(log).toEqual(['a open', 'a close', 'b open', 'b close']);
    wait(TIP_DELAY_MS);
    expect(log.at(-1)).toBe('c open');
  });

  it('opens at once on keyboard focus, one tip at a time, and ignores a leave of another tip', () => {
    const { timer, owner, log } = setUp();
    const [a, b] = [owner('a'), owner('b')];
    timer.focus(a);
    timer.focus(b);
    timer.leave(a);
    timer.focus(b);
    expect(log).toEqual(['a open', 'a close', 'b open']);
  });
});
