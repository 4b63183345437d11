import { describe, expect, it } from 'vitest';
import { focusFieldSoon } from '../fieldFocus';

/** Steps: 'key:<name>' a key pressed, 'time' the delay passed, 'close' the dialog closed. */
function run(steps: string[], inDialog = false) {
  const log: string[] = [];
  const pending: { timer: (() => void) | null; listener: ((key: string) => void) | null } = { timer: null, listener: null };
  const stop = focusFieldSoon(
    {
      focus: () => log.push('focus'),
      inDialog: () => inDialog,
      after: (_ms, fn) => ((pending.timer = fn), () => (pending.timer = null)),
      onKeyDown: (l) => ((pending.listener = l), () => (pending.listener = null)),
    },
    100,
  );
  for (const step of steps) {
    if (step === 'time') pending.timer?.();
    else if (step === 'close') stop();
    else pending.listener?.(step.slice(4));
    log.push(step);
  }
  return log;
}

describe('the field of a just-opened dialog takes the keyboard', () => {
  it.each([
    ['after the delay', ['time', 'key:2'], false, ['focus', 'time', 'key:2']],
    // A busy page hands over keys typed in the first moment ahead of the delay's timer.
    ['at a key typed before the delay ran out', ['key:2', 'key:5', 'time'], false, ['focus', 'key:2', 'key:5', 'time']],
    ['not at a modifier alone', ['key:Shift', 'key:2', 'time'], false, ['key:Shift', 'focus', 'key:2', 'time']],
    ['not at a key when the keyboard is in the dialog already', ['key:Tab', 'time'], true, ['key:Tab', 'focus', 'time']],
    ['never once the dialog closed', ['close', 'key:2', 'time'], false, ['close', 'key:2', 'time']],
  ])('%s', (_name, steps, inDialog, expected) => {
    expect(run(steps, inDialog)).toEqual(expected);
  });
});
