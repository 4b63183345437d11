import { describe, expect, it } from 'vitest';
import { UserTurns } from '../userTurns';

describe("a right-click's menu that the user has moved on from stays shut", () => {
  it.each([
    ['nothing happens while the menu is asked for', [], 'menu'],
    ['a press elsewhere while it is asked for', [{ type: 'pointerdown' }], null],
    ['Escape while it is asked for', [{ type: 'keydown', key: 'Escape' }], null],
    ['a tool key while it is asked for', [{ type: 'keydown', key: 'v' }], null],
    ['Shift pressed alone while it is asked for', [{ type: 'keydown', key: 'Shift' }], 'menu'],
  ] as const)('%s: %s', async (_name, meanwhile, expected) => {
    const turns = new UserTurns();
    turns.took({ type: 'pointerdown' }); // the right-click's own press
    let answer!: (m: string) => void;
    const shown = turns.unlessOvertaken(new Promise<string>((resolve) => (answer = resolve)));
    for (const e of meanwhile) turns.took(e);
    answer('menu');
    expect(await shown).toBe(expected);
  });
});
