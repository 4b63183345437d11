import { describe, expect, it, vi } from 'vitest';
import { actionsOf, LAYOUT_KEYS, layoutPress } from '../../hotkeys/__tests__/layoutKeys';
import { attachViewInput } from '../scene/viewInput';
import { fitView, type ViewTransform } from '../viewTransform';

// The container and its window as bare event targets: the input code reads only these members.
class FakeInput {}
class FakeSelect {}
class FakeElement {
  constructor(readonly isContentEditable = false) {}
}
vi.stubGlobal('HTMLInputElement', FakeInput);
vi.stubGlobal('HTMLTextAreaElement', class {});
vi.stubGlobal('HTMLSelectElement', FakeSelect);
vi.stubGlobal('HTMLElement', FakeElement);

function fakeCanvas() {
  const win = new EventTarget();
  // Open dialogs: what the document answers for the dialog roles.
  const dialogs: { closest(selector: string): unknown }[] = [];
  const doc = { defaultView: win, activeElement: null as unknown, querySelectorAll: () => dialogs };
  const container = Object.assign(new EventTarget(), {
    ownerDocument: doc,
    style: { cursor: '' },
    getBoundingClientRect: () => ({ left: 0, top: 0 }),
  });
  const content = { width: 1836, height: 2376 };
  const screen = { width: 1000, height: 700 };
  let view: ViewTransform = fitView(content, screen)!;
  /** When the input behind each view change happened, as the input code tells. */
  const movedAt: (number | undefined)[] = [];
  const detach = attachViewInput(container as unknown as HTMLElement, {
    getView: () => view,
    setView: (v, at) => {
      view = v;
      movedAt.push(at);
    },
    fit: () => (view = fitView(content, screen)!),
  });
  const fire = (target: EventTarget, type: string, fields: Record<string, unknown>) =>
    target.dispatchEvent(Object.assign(new Event(type, { cancelable: true }), fields));
  const key = (k: string, mods: Record<string, boolean> = {}) => fire(win, 'keydown', { key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  return { fitted: fitView(content, screen)!, view: () => view, movedAt, fire, key, container, doc, dialogs, win, detach };
}

describe('view input', () => {
  it('moves the view as of when the wheel step or the drag happened, not when a busy page handled it', () => {
    const c = fakeCanvas();
    const fireAt = (timeStamp: number, type: string, fields: Record<string, unknown>) =>
      c.container.dispatchEvent(Object.defineProperty(Object.assign(new Event(type, { cancelable: true }), fields), 'timeStamp', { value: timeStamp }));
    fireAt(1900, 'wheel', { clientX: 300, clientY: 200, deltaY: -100 });
    fireAt(2000, 'pointerdown', { button: 1, pointerId: 1, clientX: 300, clientY: 200 });
    fireAt(2300, 'pointermove', { buttons: 4, clientX: 340, clientY: 230 });
    expect(c.movedAt).toEqual([1900, 2300]);
    c.detach();
  });

  it.each([['f'], ['F']])('%s fits the page again after a wheel zoom', (k) => {
    const c = fakeCanvas();
    c.fire(c.container, 'wheel', { clientX: 300, clientY: 200, deltaY: -100 });
    c.fire(c.container, 'wheel', { clientX: 300, clientY: 200, deltaY: -100 });
    expect(c.view().scale).toBeGreaterThan(c.fitted.scale);
    c.key(k);
    expect(c.view()).toEqual(c.fitted);
    c.detach();
  });

  it('leaves the view alone for Ctrl+F and while typing in a field', () => {
    const c = fakeCanvas();
    c.fire(c.container, 'wheel', { clientX: 300, clientY: 200, deltaY: -100 });
    const zoomed = c.view();
    c.key('f', { ctrlKey: true });
    expect(c.view()).toEqual(zoomed);
    c.doc.activeElement = new FakeInput();
    c.key('f');
    expect(c.view()).toEqual(zoomed);
    c.detach();
  });

  // Letters typed into a focused unit list pick its entries; an open dialog keeps every key.
  it.each([
    ['a focused list box', (c: ReturnType<typeof fakeCanvas>) => (c.doc.activeElement = new FakeSelect())],
    ['an editable element', (c: ReturnType<typeof fakeCanvas>) => (c.doc.activeElement = new FakeElement(true))],
    ['an open dialog', (c: ReturnType<typeof fakeCanvas>) => c.dialogs.push({ closest: () => null })],
  ])('F and the pan keys leave the view alone while %s has the keyboard', (_, takeKeys) => {
    const c = fakeCanvas();
    c.fire(c.container, 'wheel', { clientX: 300, clientY: 200, deltaY: -100 });
    const zoomed = c.view();
    takeKeys(c);
    for (const k of ['f', 'w', 'a', 's', 'd']) c.key(k);
    expect(c.view()).toEqual(zoomed);
    c.detach();
  });

  it('pans with a held key while a button has the focus', async () => {
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => setTimeout(cb, 5));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id));
    const c = fakeCanvas();
    const before = c.view();
    c.doc.activeElement = new FakeElement(false);
    c.key('w');
    await new Promise((r) => setTimeout(r, 50));
    c.fire(c.win, 'keyup', { key: 'w' });
    expect(c.view().y).toBeGreaterThan(before.y);
    c.detach();
  });

  it.each(LAYOUT_KEYS.map((row) => [`${row.layout} ${row.code} "${row.key}"${row.mods?.ctrlKey ? ' with Ctrl' : ''}`, row] as const))(
    'pan keys name keys as the shortcuts do: %s',
    (_name, row) => {
      vi.useFakeTimers();
      vi.stubGlobal('requestAnimationFrame', (cb: () => void) => setTimeout(cb, 16));
      vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id));
      try {
        const c = fakeCanvas();
        const before = c.view();
        const e = { ...layoutPress(row) };
        c.fire(c.win, 'keydown', e);
        vi.advanceTimersByTime(50);
        const held = c.view();
        c.fire(c.win, 'keyup', e);
        vi.advanceTimersByTime(50);
        const released = c.view();
        vi.advanceTimersByTime(50);
        const pans = [
          ...(held.y > before.y ? ['pan W'] : []),
          ...(held.x > before.x ? ['pan A'] : []),
          ...(held.y < before.y ? ['pan S'] : []),
          ...(held.x < before.x ? ['pan D'] : []),
        ];
        expect(pans).toEqual(actionsOf(row, 'pan'));
        // The release of the same key ends the pan.
        expect(c.view()).toEqual(released);
        c.detach();
      } finally {
        vi.useRealTimers();
      }
    },
  );
});
