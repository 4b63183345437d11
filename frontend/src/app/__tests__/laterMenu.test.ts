import { afterEach, describe, expect, it, vi } from 'vitest';
import { standInTrigger, type MenuStart } from '../laterMenu';

const fresh = (): MenuStart => ({ open: false, focus: false });
const key = (k: string) => ({ key: k, preventDefault: vi.fn() });
const pointer = (button: number, ctrlKey = false) => ({ button, ctrlKey });

describe("a menu's stand-in trigger", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['Enter', true],
    [' ', true],
    ['ArrowDown', true],
    ['Tab', false],
    ['Escape', false],
    ['a', false],
  ])('the key %j opens the menu once its code is here: %s', (k, opens) => {
    const start = fresh();
    const e = key(k);
    standInTrigger(start).onKeyDown(e as never);
    expect(start.open).toBe(opens);
    expect(e.preventDefault).toHaveBeenCalledTimes(opens ? 1 : 0);
  });

  it.each([
    [['press', 'Escape'], false],
    [['Enter', 'Escape'], false],
    [['press', 'Escape', 'Enter'], true],
    [['press', 'a'], true],
  ])('after %j the menu opens once its code is here: %s', (inputs, opens) => {
    const start = fresh();
    const trigger = standInTrigger(start);
    for (const input of inputs) {
      if (input === 'press') trigger.onPointerDown(pointer(0) as never);
      else trigger.onKeyDown(key(input) as never);
    }
    expect(start.open).toBe(opens);
  });

  it.each([
    ['the main button', pointer(0), true],
    ['the main button with Ctrl (the context menu on a Mac)', pointer(0, true), false],
    ['the second button', pointer(2), false],
  ])('a press with %s opens it: %s', (_, e, opens) => {
    const start = fresh();
    standInTrigger(start).onPointerDown(e as never);
    expect(start.open).toBe(opens);
  });

  it('hands a focus it held on to the next stand-in and the real trigger, and no focus it did not hold', () => {
    const active = { element: null as unknown };
    vi.stubGlobal('document', { get activeElement() { return active.element; } });
    const button = () => {
      const b = { focus: vi.fn(() => void (active.element = b)) };
      return b as unknown as HTMLButtonElement & { focus: ReturnType<typeof vi.fn> };
    };
    const start = fresh();
    const trigger = standInTrigger(start);

    const first = button();
    const leaveFirst = trigger.ref(first) as () => void;
    expect(first.focus).not.toHaveBeenCalled();
    active.element = first; // the user tabs to it
    leaveFirst();
    expect(start.focus).toBe(true);

    const second = button(); // drawn while the code is on its way
    const leaveSecond = trigger.ref(second) as () => void;
    expect(second.focus).toHaveBeenCalledTimes(1);
    leaveSecond();
    expect(start.focus).toBe(true);

    const other = fresh();
    const unfocused = standInTrigger(other);
    active.element = null;
    (unfocused.ref(button()) as () => void)();
    expect(other.focus).toBe(false);
  });
});
