import { describe, expect, it } from 'vitest';
import { fitAt, lastStage, overflows } from './topBarFit';

describe('the top bar as it narrows', () => {
  it('turns its text buttons into icons first, then gives up tool buttons from the end, down to none', () => {
    const stages = Array.from({ length: lastStage(9) + 1 }, (_, s) => fitAt(s, 9));
    expect(stages[0]).toEqual({ compact: false, toolsShown: 9 });
    expect(stages[1]).toEqual({ compact: true, toolsShown: 9 });
    expect(stages.slice(1).map((f) => f.toolsShown)).toEqual([9, 8, 7, 6, 5, 4, 3, 2, 1, 0]);
    expect(stages.slice(1).every((f) => f.compact)).toBe(true);
    expect(fitAt(lastStage(9) + 5, 9)).toEqual({ compact: true, toolsShown: 0 });
  });

  it('counts a wrapped item or one past the right edge as not fitting, a few pixels of height apart as one row', () => {
    const room = { right: 500 };
    const cases: [string, { top: number; right: number }[], boolean][] = [
      ['one row inside', [{ top: 9, right: 120 }, { top: 10, right: 400 }, { top: 10, right: 498 }], false],
      ['a taller text button beside icons', [{ top: 8, right: 120 }, { top: 10, right: 300 }], false],
      ['the last item on a second row', [{ top: 9, right: 120 }, { top: 9, right: 400 }, { top: 43, right: 60 }], true],
      ['a group wider than the room', [{ top: 9, right: 120 }, { top: 9, right: 530 }], true],
      ['nothing to place', [], false],
    ];
    for (const [what, items, expected] of cases) expect(overflows(room, items), what).toBe(expected);
  });
});
