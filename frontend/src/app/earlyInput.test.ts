import { describe, expect, it } from 'vitest';
import { missedByTheApplication, standIn, type KeptInput } from './earlyInput';

interface Fake {
  tagName: string;
  children: Fake[];
  parent: Fake | null;
  isConnected: boolean;
  textContent: string;
  getAttribute(name: string): string | null;
  closest(selector: 'button'): Fake | null;
}

/** A small element tree: `el(tag, attributes, ...children)`, text as a `text` attribute. */
function el(tagName: string, attributes: Record<string, string>, ...children: Fake[]): Fake {
  const node: Fake = {
    tagName,
    children,
    parent: null,
    isConnected: true,
    get textContent(): string {
      return (attributes.text ?? '') + children.map((c) => c.textContent).join('');
    },
    getAttribute: (name) => attributes[name] ?? null,
    closest(selector) {
      for (let n: Fake | null = node; n; n = n.parent) if (n.tagName.toLowerCase() === selector) return n;
      return null;
    },
  };
  for (const c of children) c.parent = node;
  return node;
}

/** The main window's rail as the static frame and the application both draw it, or the sign-in screen. */
function rail(): Fake {
  return el('DIV', {}, el('NAV', { class: 'kv-rail' }, el('IMG', {}), el('BUTTON', { 'aria-label': 'Projects', class: 'kv-rail-button' }, el('svg', {})), el('BUTTON', { 'aria-label': 'Pages', class: 'kv-rail-button' }, el('svg', {}))));
}
function signIn(): Fake {
  return el('DIV', {}, el('NAV', { class: 'kv-rail' }, el('IMG', {}), el('BUTTON', { 'aria-label': 'Sign in', class: 'kv-rail-button' }, el('svg', {})), el('BUTTON', { 'aria-label': 'Quit', class: 'kv-rail-button' }, el('svg', {}))));
}

const kept = (target: Fake | null, path: number[] | null): KeptInput => ({ event: { type: 'click', target } as unknown as Event, path });
const staticPages = () => rail().children[0].children[2];

describe('the hand-over from the static first frame', () => {
  it.each([
    ['the same button', rail(), kept(staticPages(), [0, 2]), true],
    ['the icon inside the same button', rail(), kept(staticPages().children[0], [0, 2, 0]), true],
    ['a button with another label at the same place', signIn(), kept(staticPages(), [0, 2]), false],
    ['an icon at the same place inside another button', signIn(), kept(staticPages().children[0], [0, 2, 0]), false],
    ['a place the application does not draw', rail(), kept(staticPages(), [0, 7]), false],
    ['another kind of element at the place', rail(), kept(staticPages(), [0, 0]), false],
    ['a target outside #root', rail(), kept(staticPages(), null), false],
  ])('a press kept on %s finds its stand-in only where it is drawn alike: %s', (_name, root, press, found) => {
    const at = standIn(root as unknown as Element, press) as unknown as Fake | null;
    expect(at?.closest('button')?.getAttribute('aria-label') ?? null).toBe(found ? 'Pages' : null);
  });

  it.each([
    ['on the static frame, replaced since', { isConnected: false }, [0, 2], true],
    ['outside #root, heard only by window-wide listeners', { isConnected: true }, null, true],
    ["on the application's own element", { isConnected: true }, [0, 2], false],
  ])('input %s is played again: %s', (_name, target, path, again) => {
    expect(missedByTheApplication({ event: { target } as unknown as Event, path })).toBe(again);
  });
});
