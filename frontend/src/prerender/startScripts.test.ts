import { describe, expect, it } from 'vitest';
import { takeKeptInput, type KeptInput } from '../app/earlyInput';
import { parseTheme, resolveTheme } from '../theme/theme';
import { EARLY_INPUT_GLOBAL, headScript, KEPT_INPUT } from './startScripts';

interface FakeNode {
  id: string;
  parentElement: FakeNode | null;
  children: FakeNode[];
}

function tree(): { root: FakeNode; body: FakeNode; button: FakeNode } {
  const body: FakeNode = { id: '', parentElement: null, children: [] };
  const root: FakeNode = { id: 'root', parentElement: body, children: [] };
  const frame: FakeNode = { id: '', parentElement: root, children: [] };
  const rail: FakeNode = { id: '', parentElement: frame, children: [] };
  const mark: FakeNode = { id: '', parentElement: rail, children: [] };
  const button: FakeNode = { id: '', parentElement: rail, children: [] };
  body.children.push(root);
  root.children.push({ id: '', parentElement: root, children: [] }, frame);
  frame.children.push(rail);
  rail.children.push(mark, button);
  return { root, body, button };
}

/** Runs the head script in a page whose storage holds `stored` (or throws on reading). */
function runHead(stored: string | null | Error, prefersDark: boolean) {
  const classes = new Set<string>();
  const listeners = new Map<string, (e: unknown) => void>();
  const page: Record<string, unknown> = {};
  const localStorage = {
    getItem: (key: string) => {
      if (stored instanceof Error) throw stored;
      return key === 'theme' ? stored : null;
    },
  };
  const matchMedia = (q: string) => ({ matches: q === '(prefers-color-scheme: dark)' && prefersDark });
  page.matchMedia = matchMedia;
  const document = { documentElement: { classList: { add: (c: string) => classes.add(c) } } };
  const addEventListener = (type: string, f: (e: unknown) => void, capture: boolean) => capture && listeners.set(type, f);
  const removeEventListener = (type: string, f: (e: unknown) => void, capture: boolean) => capture && listeners.get(type) === f && listeners.delete(type);
  new Function('window', 'document', 'localStorage', 'matchMedia', 'addEventListener', 'removeEventListener', headScript)(
    page,
    document,
    localStorage,
    matchMedia,
    addEventListener,
    removeEventListener,
  );
  return { classes: [...classes], listeners, page };
}

describe('the head script', () => {
  it.each([
    [null, false],
    ['light', true],
    ['dark', false],
    ['system', true],
    ['system', false],
    ['blue', true],
  ] as const)('gives the root the theme React resolves from stored %s (system dark %s)', (stored, dark) => {
    expect(runHead(stored, dark).classes).toEqual([resolveTheme(parseTheme(stored), dark)]);
  });

  it('draws the default theme when the storage cannot be read', () => {
    expect(runHead(new Error('denied'), true).classes).toEqual(['light']);
  });

  it('keeps input with the path of its target under #root until handed over, then stops', () => {
    const { listeners, page } = runHead(null, false);
    expect([...listeners.keys()].sort()).toEqual([...KEPT_INPUT].sort());
    const { body, button } = tree();
    const press = { type: 'pointerdown', target: button };
    const key = { type: 'keydown', target: body };
    listeners.get('pointerdown')!(press);
    listeners.get('keydown')!(key);
    const kept: KeptInput[] = takeKeptInput(page);
    expect(kept).toEqual([
      { event: press, path: [1, 0, 1] },
      { event: key, path: null },
    ]);
    expect(listeners.size).toBe(0);
    expect(EARLY_INPUT_GLOBAL in page).toBe(false);
    expect(takeKeptInput(page)).toEqual([]);
  });
});
