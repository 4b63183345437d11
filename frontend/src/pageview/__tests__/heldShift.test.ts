import { describe, expect, it } from 'vitest';
import { HeldShift, type ShiftKeyEvent } from '../heldShift';

const down = (key: string, shiftKey: boolean, code = key === 'Shift' ? 'ShiftLeft' : `Key${key.toUpperCase()}`): ShiftKeyEvent => ({ type: 'keydown', key, code, shiftKey });
const up = (key: string, shiftKey: boolean, code = key === 'Shift' ? 'ShiftLeft' : `Key${key.toUpperCase()}`): ShiftKeyEvent => ({ type: 'keyup', key, code, shiftKey });

describe('Shift held, from the key events', () => {
  it.each<[string, ShiftKeyEvent[], boolean[]]>([
    // Chromium gives each event the modifiers after it.
    ['Chromium: pressed, then released', [down('Shift', true), up('Shift', false)], [true, false]],
    // WebKitGTK gives the modifiers before it: the release still says Shift.
    ['WebKitGTK: pressed, then released', [down('Shift', false), up('Shift', true)], [true, false]],
    ['held down, repeating', [down('Shift', false), down('Shift', true), down('Shift', true)], [true, true, true]],
    [
      'both Shift keys: released one at a time',
      [down('Shift', false, 'ShiftLeft'), down('Shift', true, 'ShiftRight'), up('Shift', true, 'ShiftRight'), up('Shift', true, 'ShiftLeft')],
      [true, true, true, false],
    ],
    ['a letter typed with it keeps it', [down('Shift', true), down('A', true), up('A', true)], [true, true, true]],
    ['released while another window had the keyboard: the next key says so', [down('Shift', true), down('a', false)], [true, false]],
    ['pressed while another window had the keyboard: the next key says so', [down('A', true)], [true]],
  ])('%s', (_name, events, held) => {
    const shift = new HeldShift();
    expect(events.map((e) => shift.key(e))).toEqual(held);
  });

  it('nothing counts as held once the window has lost the keyboard', () => {
    const shift = new HeldShift();
    shift.key(down('Shift', false));
    shift.reset();
    expect(shift.held).toBe(false);
  });
});
