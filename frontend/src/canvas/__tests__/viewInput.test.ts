import { describe, expect, it, vi } from 'vitest';
import { attachViewInput } from '../scene/viewInput';
import { fitView, type ViewTransform } from '../viewTransform';

// The container and its window as bare event targets: the input code reads only these members.
class FakeInput {}
vi.stubGlobal('HTMLInputElement', FakeInput);
vi.stubGlobal('HTMLTextAreaElement', class {});

function fakeCanvas() {
  const win = new EventTarget();
  const doc = { defaultView: win, activeElement: null as unknown };
  const container = Object.assign(new EventTarget(), {
    ownerDocument: doc,
    style: { cursor: '' },
    getBoundingClientRect: () => ({ left: 0, top: 0 }),
  });
  const content = { width: 1836, height: 2376 };
  const screen = { width: 1000, height: 700 };
  let view: ViewTransform = fitView(content, screen)!;
  const detach = attachViewInput(container as unknown as HTMLElement, {
    getView: () => view,
    setView: (v) => (view = v),
    fit: () => (view = fitView(content, screen)!),
  });
  const fire = (target: EventTarget, type: string, fields: Record<string, unknown>) =>
    target.dispatchEvent(Object.assign(new Event(type, { cancelable: true }), fields));
  const key = (k: string, mods: Record<string, boolean> = {}) => fire(win, 'keydown', { key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  return { fitted: fitView(content, screen)!, view: () => view, fire, key, container, doc, detach };
}

describe('view input', () => {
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
});
