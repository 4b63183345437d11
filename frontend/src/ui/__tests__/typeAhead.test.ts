import { describe, expect, it } from 'vitest';
import { fieldReady, holdTyping, watchTyping } from '../typeAhead';

/** A window, and a dialog field that records what is typed into it once it has the keyboard. */
function dialogField() {
  const win = new EventTarget();
  watchTyping(win as unknown as Window);
  const typed: string[] = [];
  const doc = { activeElement: null as unknown, execCommand: (_: string, __: boolean, text: string) => void typed.push(text) };
  const field = { isConnected: true, ownerDocument: doc, focus: () => void (doc.activeElement = field) };
  const send = (type: string, key?: string) => win.dispatchEvent(Object.assign(new Event(type, { cancelable: true }), key ? { key } : {}));
  return { field: field as unknown as HTMLInputElement, send, typed, focused: () => doc.activeElement === field };
}

const settled = () => new Promise((r) => setTimeout(r, 0));

describe('keys typed as a dialog with a field opens', () => {
  it.each([
    ['typed during the opening press, handed over at its release', ['pointerdown', 'key 1', 'key 2', 'pointerup'], ['1', '2']],
    ['typed after the window lost the press (no release seen), handed over at the next key', ['pointerdown', 'key 1', 'blur', 'key 2'], ['1', '2']],
  ] as const)('%s', async (_name, steps, expected) => {
    const d = dialogField();
    holdTyping(() => true);
    let readied = false;
    for (const step of steps) {
      if (step.startsWith('key ')) d.send('keydown', step.slice(4));
      else d.send(step);
      if (!readied) {
        fieldReady(d.field);
        readied = true;
      }
      await settled();
    }
    expect({ focused: d.focused(), typed: d.typed }).toEqual({ focused: true, typed: expected });
  });
});
