import { beforeEach, describe, expect, it, vi } from 'vitest';
import { markup, p, PAGE, square } from '../../markups/__tests__/namedMarkups';
import { fakeStore } from '../../store/__tests__/fakeStore';
import { createStoreToolHost } from '../../store/toolHost';
import { PointerRouter, ToolController } from '../../tools';
import { dialogsKeepKey, dispatchKeyDown, keyName, type KeyPress } from '../keyDispatcher';
import { SHORT_PRESS_MS, ShortPress } from '../shortPress';
import { isThemeToggleKey } from '../../theme/theme';
import { actionsOf, LAYOUT_KEYS, layoutPress, type KeyAction } from './layoutKeys';

const QUARTER_INCH = { id: 'arch-1-4', name: '1/4" = 1\'0"', category: 'architectural' as const, pixelsPerFoot: 54, displayUnit: 'ft' as const };

function press(key: string, mods: Partial<KeyPress> = {}): KeyPress {
  return { key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, repeat: false, ...mods };
}

/** The store with a page, the tools and their router as the page canvas wires them, and the window commands. */
function windowOverStore() {
  const t = fakeStore();
  const s = () => t.store.getState();
  s().createProject('Job');
  s().setCurrentPageId(PAGE);
  s().setPageScale(PAGE, QUARTER_INCH);
  const host = createStoreToolHost(t.store, () => {}, () => crypto.randomUUID());
  const tools = new ToolController(host);
  t.store.subscribe((now, prev) => (now.activeTool !== prev.activeTool || now.isCuttingOut !== prev.isCuttingOut) && tools.toolChanged());
  const router = new PointerRouter(host, tools, { toWorld: (q) => q, scale: () => 1 }, { pan: { start: () => {}, move: () => false, end: () => false } });
  const commands = { save: vi.fn(), saveAs: vi.fn(), open: vi.fn(), helpGuide: vi.fn() };
  const fit = vi.fn();
  const canvas = { key: (input: Parameters<typeof router.key>[0]) => router.key(input), fitToScreen: fit };
  const key = (e: KeyPress, keysTaken = false, focusNavigates = false) => dispatchKeyDown(e, { state: s, canvas, commands, keysTaken, focusNavigates });
  const click = (x: number, y: number) => {
    const input = { screen: { x, y }, button: 0, altKey: false, shiftKey: false };
    router.move(input);
    router.down(input);
    router.up(input);
  };
  const list = () => s().currentProject!.markups[PAGE] ?? [];
  return { t, s, key, click, list, commands, fit };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('the window key dispatcher', () => {
  it.each([
    ['1', 'area'],
    ['2', 'linear'],
    ['3', 'segment'],
    ['4', 'count'],
    ['5', 'note'],
    ['v', 'select'],
  ])('%s picks the %s tool, with Ctrl or Cmd too', (k, tool) => {
    for (const mods of [{}, { ctrlKey: true }, { metaKey: true }]) {
      const w = windowOverStore();
      if (tool === 'select') w.s().setActiveTool('area');
      expect(w.key(press(k, mods))).toBe(true);
      expect(w.s().activeTool).toBe(tool);
    }
  });

  it.each([
    ['Ctrl+S', press('s', { ctrlKey: true }), 'save'],
    ['Cmd+S', press('s', { metaKey: true }), 'save'],
    ['Ctrl+Shift+S', press('S', { ctrlKey: true, shiftKey: true }), 'saveAs'],
    ['Ctrl+O', press('o', { ctrlKey: true }), 'open'],
    ['Ctrl+O on another layout', press('щ', { ctrlKey: true, code: 'KeyO' }), 'open'],
    ['F1', press('F1'), 'helpGuide'],
  ] as const)('%s runs %s', (_name, e, command) => {
    const w = windowOverStore();
    expect(w.key(e)).toBe(true);
    expect(w.commands[command]).toHaveBeenCalledTimes(1);
  });

  it('keys typed into a text field or a dialog are left alone', () => {
    const w = windowOverStore();
    for (const e of [press('1'), press('z', { ctrlKey: true }), press('Escape'), press('Delete')]) expect(w.key(e, true)).toBe(false);
    expect(w.s().activeTool).toBe('select');
  });

  it.each([
    ['Ctrl+O over the welcome card alone opens a project file', [true], press('o', { ctrlKey: true }), 'open'],
    ['Cmd+S over the welcome card alone saves', [true], press('s', { metaKey: true }), 'save'],
    ['Ctrl+O with the new-project dialog over the welcome card stays in the dialog', [true, false], press('o', { ctrlKey: true }), null],
    ['Ctrl+O in another dialog stays there', [false], press('o', { ctrlKey: true }), null],
    ['a tool key over the welcome card stays there', [true], press('1'), null],
    ['Ctrl+Z over the welcome card stays there', [true], press('z', { ctrlKey: true }), null],
  ] as const)('%s', (_name, dialogs, e, command) => {
    const w = windowOverStore();
    w.s().setActiveTool('area');
    const taken = w.key(e, dialogsKeepKey(dialogs, e));
    expect(taken).toBe(command !== null);
    for (const c of ['open', 'save'] as const) expect(w.commands[c]).toHaveBeenCalledTimes(c === command ? 1 : 0);
    expect(w.s().activeTool).toBe('area');
  });

  it('Ctrl+Z undoes and Ctrl+Shift+Z (Cmd too) redoes an edit', async () => {
    const w = windowOverStore();
    w.s().addMarkup(markup('a', 'count', [[p(0, 0)]], { count: 1 }));
    w.key(press('z', { ctrlKey: true }));
    await vi.waitFor(() => expect(w.list()).toEqual([]));
    w.key(press('Z', { metaKey: true, shiftKey: true }));
    await vi.waitFor(() => expect(w.list().map((m) => m.id)).toEqual(['a']));
  });

  it('Ctrl+C, Page Down, Ctrl+V pastes the copy at +20,+20 on the next page and picks the select tool', () => {
    const w = windowOverStore();
    w.t.store.setState({ currentProject: { ...w.s().currentProject!, pdfs: [{ id: 'doc', name: 'a.pdf', pageCount: 3 } as never] } });
    w.s().addMarkup(markup('a', 'area', [square(0, 0, 100)], { value: 10000 }));
    w.s().setSelection(['a']);
    w.key(press('c', { ctrlKey: true }));
    w.key(press('PageDown'));
    expect(w.s().currentPageId).toBe('doc:1');
    w.s().setActiveTool('count');
    w.key(press('v', { ctrlKey: true }));
    const pasted = w.s().currentProject!.markups['doc:1'];
    expect(pasted.map((m) => m.paths[0][0])).toEqual([p(20, 20)]);
    expect([w.s().activeTool, w.s().selectedMarkupIds]).toEqual(['select', [pasted[0].id]]);
  });

  it('Ctrl+V in the middle of a shape finishes the shape first: one undo takes the paste, the next the whole shape', async () => {
    const w = windowOverStore();
    w.s().addMarkup(markup('a', 'count', [[p(0, 0)]], { count: 1 }));
    w.s().setSelection(['a']);
    w.key(press('c', { ctrlKey: true }));
    w.s().setActiveTool('area');
    for (const [x, y] of [[100, 100], [300, 100], [300, 300]]) w.click(x, y);
    w.key(press('v', { ctrlKey: true }));
    const shown = () => w.list().map((m) => `${m.type} ${m.paths.map((path) => path.length).join(',')}`);
    expect(shown()).toEqual(['count 1', 'area 3', 'count 1']);
    w.key(press('z', { ctrlKey: true }));
    await vi.waitFor(() => expect(shown()).toEqual(['count 1', 'area 3']));
    w.key(press('z', { ctrlKey: true }));
    await vi.waitFor(() => expect(shown()).toEqual(['count 1']));
  });

  it('Page Down on the last page stays there', () => {
    const w = windowOverStore();
    w.t.store.setState({ currentProject: { ...w.s().currentProject!, pdfs: [{ id: 'doc', name: 'a.pdf', pageCount: 1 } as never] } });
    expect(w.key(press('PageDown'))).toBe(true);
    expect(w.s().currentPageId).toBe(PAGE);
  });

  it.each([
    ['ArrowRight', {}, p(1, 0)],
    ['ArrowLeft', { shiftKey: true }, p(-10, 0)],
    ['ArrowUp', {}, p(0, -1)],
    ['ArrowDown', { shiftKey: true }, p(0, 10)],
  ])('%s nudges the selection', (k, mods, delta) => {
    const w = windowOverStore();
    w.s().addMarkup(markup('l', 'linear', [[p(0, 0), p(100, 0)]], { value: 100 }));
    w.s().setSelection(['l'], { l: [1] });
    expect(w.key(press(k, mods))).toBe(true);
    expect(w.list()[0].paths[0]).toEqual([p(0, 0), p(100 + delta.x, delta.y)]);
  });

  it('a focused slider or open menu keeps the arrow and page keys; the selection and the page stay', () => {
    const w = windowOverStore();
    w.t.store.setState({ currentProject: { ...w.s().currentProject!, pdfs: [{ id: 'doc', name: 'a.pdf', pageCount: 3 } as never] } });
    w.s().setCurrentPageId('doc:0');
    w.s().addMarkup(markup('l', 'linear', [[p(0, 0), p(100, 0)]], { value: 100 }, 'doc:0'));
    w.s().setSelection(['l']);
    for (const k of ['ArrowRight', 'ArrowDown', 'PageDown', 'PageUp', 'Home', 'End']) expect(w.key(press(k), false, true)).toBe(false);
    expect([w.s().currentPageId, w.s().currentProject!.markups['doc:0'][0].paths[0]]).toEqual(['doc:0', [p(0, 0), p(100, 0)]]);
    expect(w.key(press('z', { ctrlKey: true }), false, true)).toBe(true);
  });

  it('Delete removes the selection; without one, Delete and the arrows are not taken', () => {
    const w = windowOverStore();
    expect([w.key(press('Delete')), w.key(press('ArrowUp'))]).toEqual([false, false]);
    w.s().addMarkup(markup('l', 'linear', [[p(0, 0), p(10, 0)]], { value: 10 }));
    w.s().setSelection(['l']);
    expect(w.key(press('Backspace'))).toBe(true);
    expect(w.list()).toEqual([]);
  });

  it('Escape clears the scale hint first, then the selection, then hands back to select', () => {
    const w = windowOverStore();
    w.s().addMarkup(markup('l', 'linear', [[p(0, 0), p(10, 0)]], { value: 10 }));
    w.s().setActiveTool('linear');
    w.s().setSelection(['l']);
    w.s().setHighlightScaleSelector(true);
    const steps = [];
    for (let i = 0; i < 3; i++) {
      w.key(press('Escape'));
      steps.push([w.s().highlightScaleSelector, w.s().selectedMarkupIds.length, w.s().activeTool]);
    }
    expect(steps).toEqual([
      [false, 1, 'linear'],
      [false, 0, 'linear'],
      [false, 0, 'select'],
    ]);
  });

  it('Escape after the first calibration click ends the calibration; the next clicks draw with the tool', () => {
    const w = windowOverStore();
    w.s().setActiveTool('area');
    w.s().setIsCalibrating(true);
    w.click(0, 0);
    expect(w.key(press('Escape'))).toBe(true);
    expect([w.s().isCalibrating, w.s().activeTool]).toEqual([false, 'area']);
    w.click(500, 0);
    w.click(500, 500);
    expect(w.s().calibrationDistance).toBe(null);
    expect(w.list().map((m) => m.type)).toEqual(['area']);
  });

  it('Escape during the first polygon of a new area removes the empty markup; during the second it keeps the first', () => {
    const w = windowOverStore();
    w.key(press('1'));
    for (const [x, y] of [[0, 0], [540, 0], [540, 540]]) w.click(x, y);
    w.key(press('Escape'));
    expect(w.list()).toEqual([]);
    w.key(press('1'));
    for (const [x, y] of [[0, 0], [540, 0], [540, 540]]) w.click(x, y);
    w.key(press('Enter'));
    for (const [x, y] of [[600, 0], [700, 0]]) w.click(x, y);
    w.key(press('Escape'));
    expect(w.list().map((m) => m.paths.length)).toEqual([1]);
  });

  it('R goes back to the last drawing tool and to select again; X starts a cut-out into the selected area', () => {
    const w = windowOverStore();
    w.key(press('2'));
    w.key(press('v'));
    w.key(press('r'));
    expect(w.s().activeTool).toBe('linear');
    w.key(press('r'));
    expect(w.s().activeTool).toBe('select');
    w.s().addMarkup(markup('a', 'area', [square(0, 0, 540)], { value: 291600 }));
    w.s().setSelection(['a']);
    w.key(press('x'));
    expect([w.s().isCuttingOut, w.s().cutoutParentId, w.s().activeTool]).toEqual([true, 'a', 'area']);
  });

  it('F fits the page; M switches monochrome; held keys repeat nothing', () => {
    const w = windowOverStore();
    w.key(press('f'));
    w.key(press('f', { repeat: true }));
    expect(w.fit).toHaveBeenCalledTimes(1);
    const before = w.s().preferences.pdfMonochrome;
    w.key(press('m'));
    expect(w.s().preferences.pdfMonochrome).toBe(!before);
    expect(w.key(press('1', { repeat: true }))).toBe(false);
  });

  it('names letters from the physical key on other layouts, digits and named keys as they are', () => {
    expect([keyName({ key: 'я', code: 'KeyZ' }), keyName({ key: 'z' }), keyName({ key: '1', code: 'Digit1' }), keyName({ key: 'Escape', code: 'Escape' })]).toEqual(['Z', 'Z', '1', 'Escape']);
  });
});

describe('keys of other layouts', () => {
  it.each(LAYOUT_KEYS.map((row) => [`${row.layout} ${row.code} "${row.key}"${row.mods?.ctrlKey ? ' with Ctrl' : ''}`, row] as const))('%s', (_name, row) => {
    const w = windowOverStore();
    w.s().setActiveTool('count');
    const undo = vi.spyOn(w.s(), 'undo');
    const monochrome = w.s().preferences.pdfMonochrome;
    const e = layoutPress(row);
    w.key(e);
    const plain = !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey;
    const tapped = (letter: string, eligible: boolean) => {
      const tap = new ShortPress(letter);
      tap.down(e, eligible);
      return tap.up(e);
    };
    const done: KeyAction[] = [];
    if (w.s().activeTool !== 'count') done.push(`tool ${w.s().activeTool}` as KeyAction);
    if (undo.mock.calls.length > 0) done.push('undo');
    if (w.fit.mock.calls.length > 0) done.push('fit');
    if (w.s().preferences.pdfMonochrome !== monochrome) done.push('monochrome');
    if (tapped('s', plain)) done.push('snap tap');
    if (tapped('d', isThemeToggleKey(e, { tagName: 'DIV' } as unknown as EventTarget))) done.push('theme tap');
    expect(done).toEqual(actionsOf(row, 'tool', 'undo', 'fit', 'monochrome', 'snap', 'theme'));
  });
});

describe('a tap of a key that also pans', () => {
  it.each([
    ['a quick tap', [['down', 0], ['up', 80]], true],
    ['a hold past the repeat delay', [['down', 0], ['up', SHORT_PRESS_MS + 200]], false],
    ['a hold that repeats', [['down', 0], ['repeat', 50], ['up', 100]], false],
    ['a tap with another key in between', [['down', 0], ['other', 20], ['up', 60]], false],
  ] as const)('%s toggles: %s', (_name, steps, toggled) => {
    const tap = new ShortPress('s');
    let result = false;
    for (const [what, at] of steps) {
      const timeStamp = 1000 + at;
      if (what === 'down') tap.down({ key: 's', repeat: false, timeStamp }, true);
      if (what === 'repeat') tap.down({ key: 's', repeat: true, timeStamp }, true);
      if (what === 'other') tap.down({ key: 'w', repeat: false, timeStamp }, true);
      if (what === 'up') result = tap.up({ key: 's', timeStamp });
    }
    expect(result).toBe(toggled);
  });

  it('a quick tap handled late by a busy page still toggles: the events carry when the key moved', () => {
    const tap = new ShortPress('s');
    const handled = vi.spyOn(performance, 'now');
    handled.mockReturnValue(0);
    tap.down({ key: 's', repeat: false, timeStamp: 5000 }, true);
    handled.mockReturnValue(900);
    expect(tap.up({ key: 's', timeStamp: 5060 })).toBe(true);
    handled.mockRestore();
  });
});
