import { describe, expect, it } from 'vitest';
import { forwardClock } from '../forwardClock';

describe('forwardClock', () => {
  it('gives every call a later time, also within one millisecond or when the system clock steps back', () => {
    const readings = [1000, 1000, 1000, 990, 2000];
    const clock = forwardClock(() => readings.shift()!);
    expect(Array.from({ length: 5 }, clock).map((t) => Date.parse(t))).toEqual([1000, 1001, 1002, 1003, 2000]);
  });
});
