import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markup, p, PAGE, square } from '../../markups/__tests__/namedMarkups';
import type { MarkupData } from '../../markups/types';
import { HISTORY_TEXTS } from '../editActions';
import { fakeStore } from './fakeStore';

let t: ReturnType<typeof fakeStore>;
const notes: string[] = [];
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  notes.length = 0;
  t = fakeStore({ notify: { info: (m) => notes.push(`info ${m}`), warning: (m) => notes.push(`warning ${m}`), error: (m) => notes.push(`error ${m}`) } });
  t.store.getState().createProject('Job');
  t.store.getState().setCurrentPageId(PAGE);
  t.calls.length = 0;
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const state = () => t.store.getState();
const list = (page = PAGE) => state().currentProject!.markups[page] ?? [];
const settle = () => vi.advanceTimersByTimeAsync(200);
const bulkLoads = () => t.calls.filter((c) => c.command === 'markup_bulk_load').map((c) => c.args.markups);

describe('undo and redo', () => {
  it('undo and redo restore the project and load the whole set into the native store, {} when none is left', async () => {
    state().addMarkup(markup('a', 'area', [square(0, 0, 10)], { value: 100 }));
    await settle();
    const added = state().currentProject!.markups;
    await state().undo();
    expect(list()).toEqual([]);
    expect(bulkLoads().at(-1)).toEqual({});
    await state().redo();
    expect(state().currentProject!.markups).toEqual(added);
    expect(bulkLoads().at(-1)).toEqual(added);
    expect(t.dirtyTracker.isDirty('a')).toBe(true);
  });

  it('undo of an automatic delete brings the markup back into the native store; the selection stays', async () => {
    state().addMarkup(markup('s', 'segment', [[p(0, 0), p(3, 4)]], { value: 5 }));
    state().setSelection(['x']);
    state().updateMarkup('s', { paths: [[p(1, 1), p(1, 1)]], properties: { value: 0 } });
    expect(state().history.getLastActionType()).toBe('deleteMarkup-auto');
    await state().undo();
    expect(list().map((m) => m.id)).toEqual(['s']);
    expect((bulkLoads().at(-1) as Record<string, MarkupData[]>)[PAGE].map((m) => m.id)).toEqual(['s']);
    expect(state().selectedMarkupIds).toEqual(['x']);
  });

  it('a step that cannot be applied is dropped with a warning and the one before it still undoes', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    state().addMarkup(markup('a', 'count', [[p(0, 0)]], { count: 1 }, 'doc:1'));
    state().addMarkup(markup('b', 'count', [[p(0, 0)]], { count: 1 }));
    // The page the first step filed its markup under goes without an undo step.
    t.store.setState({ currentProject: { ...state().currentProject!, markups: { [PAGE]: list() } } });
    await state().undo();
    expect(list()).toEqual([]);
    await state().undo();
    expect(notes).toEqual([`warning ${HISTORY_TEXTS.stepDropped('Undo', 'addMarkup')}`]);
    expect(state().history.canUndo()).toBe(false);
  });

  it('a failed resync keeps the restored project and says so', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = fakeStore({ answers: { markup_bulk_load: () => Promise.reject(new Error('down')) }, notify: { info() {}, warning() {}, error: (m) => notes.push(m) } });
    const s = () => failing.store.getState();
    s().createProject('Job');
    s().setCurrentPageId(PAGE);
    s().addMarkup(markup('a', 'count', [[p(0, 0)]], { count: 1 }));
    await s().undo();
    expect(s().currentProject!.markups).toEqual({});
    expect(console.error).toHaveBeenCalledWith(HISTORY_TEXTS.undoResyncLog, expect.any(Error));
    expect(notes).toEqual([HISTORY_TEXTS.undoResyncToast]);
  });

  it('a drag of 40 moves in a batch is one step; a release without a move makes none', () => {
    state().addMarkup(markup('a', 'area', [square(0, 0, 10)], { value: 100 }));
    state().setSelection(['a']);
    const steps = state().history.undoCount();
    state().startHistoryBatch();
    state().endHistoryBatch('moveSelectionBatch');
    expect(state().history.undoCount()).toBe(steps);
    state().startHistoryBatch();
    for (let i = 0; i < 40; i++) state().moveSelection(p(1, 0));
    state().endHistoryBatch('moveSelectionBatch');
    expect(state().history.undoCount()).toBe(steps + 1);
    expect(state().history.getLastActionType()).toBe('moveSelectionBatch');
    expect(list()[0].paths[0][0]).toEqual(p(40, 0));
  });
});

describe('selection operations', () => {
  it('copy and paste of two selected markups adds copies 20 right and down, selects them, and mirrors them', async () => {
    state().addMarkup(markup('a', 'count', [[p(0, 0)]], { count: 1 }));
    state().addMarkup(markup('b', 'linear', [[p(0, 0), p(10, 0)]], { value: 10 }));
    state().addMarkup(markup('c', 'linear', [[p(5, 5), p(10, 0)]], { value: 7 }));
    state().setSelection(['b', 'a']);
    state().copySelection();
    expect(state().clipboard!.map((m) => m.id)).toEqual(['a', 'b']);
    state().setCurrentPageId('doc:1');
    state().paste();
    await settle();
    const pasted = list('doc:1');
    expect(pasted.map((m) => [m.pageId, m.paths[0][0]])).toEqual([['doc:1', p(20, 20)], ['doc:1', p(20, 20)]]);
    expect(state().selectedMarkupIds).toEqual(pasted.map((m) => m.id));
    expect(t.calls.filter((c) => c.command === 'markup_add').slice(-2).map((c) => (c.args.markup as MarkupData).id)).toEqual(pasted.map((m) => m.id));
    state().paste();
    expect(list('doc:1').slice(2).map((m) => m.paths[0][0])).toEqual([p(20, 20), p(20, 20)]);
  });

  it('copy with nothing selected empties the clipboard; paste then does nothing', () => {
    state().copySelection();
    state().paste();
    expect([state().clipboard, list()]).toEqual([null, []]);
  });

  it('deleting a selection with two hidden markups tells of 2 hidden items and mirrors the rest in one step', async () => {
    state().addMarkup(markup('h1', 'count', [[p(0, 0)]], { count: 1, hidden: true }));
    state().addMarkup(markup('h2', 'count', [[p(0, 0)]], { count: 1, hidden: true }));
    state().addMarkup(markup('l', 'linear', [[p(0, 0), p(10, 0)], [p(0, 5), p(10, 5)]], { value: 20, subItems: [{}] }));
    state().setSelection(['h1', 'h2', 'l'], {}, { l: [1] });
    const steps = state().history.undoCount();
    state().deleteSelection();
    await settle();
    expect(notes).toEqual(['info 2 hidden items skipped.']);
    expect(list().map((m) => m.id)).toEqual(['h1', 'h2', 'l']);
    expect(list()[2].properties.value).toBe(10);
    expect(state().history.undoCount()).toBe(steps + 1);
    expect(t.calls.at(-1)).toMatchObject({ command: 'markup_update', args: { markupId: 'l' } });
    expect([state().selectedMarkupIds, state().selectedShapeIndices]).toEqual([[], {}]);
  });
});
