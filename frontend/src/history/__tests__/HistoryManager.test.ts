import { afterEach, describe, expect, it, vi } from 'vitest';
import { HistoryManager } from '../HistoryManager';

type Doc = { id: string; updatedAt?: string; items: number[]; name?: string };
const doc = (items: number[], updatedAt = 't0'): Doc => ({ id: 'p', updatedAt, items });

afterEach(() => vi.restoreAllMocks());

/** A history after n single-item changes 0 -> 1 -> ... -> n, and the last state. */
function changes(n: number, history = new HistoryManager<Doc>(100, () => 42)) {
  let state = doc([0]);
  for (let i = 1; i <= n; i++) {
    const next = doc([i]);
    history.push(state, next, `change${i}`);
    state = next;
  }
  return { history, state };
}

describe('HistoryManager', () => {
  it.each([
    ['101 changes keep the last 100', 101, 100, 'change2'],
    ['100 changes keep all', 100, 100, 'change1'],
    ['3 changes keep 3', 3, 3, 'change1'],
  ])('%s', (_name, n, count, oldest) => {
    const { history } = changes(n);
    expect(history.undoCount()).toBe(count);
    expect(history.past[0].actionType).toBe(oldest);
    expect(history.past[0].timestamp).toBe(42);
  });

  it('undo and redo walk the states back and forth without touching the given one', () => {
    const { history, state } = changes(3);
    const frozen = JSON.stringify(state);
    const once = history.undo(state);
    expect(once).toMatchObject({ ok: true, actionType: 'change3', project: { items: [2] } });
    expect(JSON.stringify(state)).toBe(frozen);
    const twice = history.undo(once!.ok ? once!.project : state);
    expect(twice).toMatchObject({ ok: true, project: { items: [1] } });
    expect([history.undoCount(), history.redoCount(), history.getNextRedoActionType()]).toEqual([1, 2, 'change2']);
    const again = history.redo(twice!.ok ? twice!.project : state);
    expect(again).toMatchObject({ ok: true, project: { items: [2] } });
    expect(history.getLastActionType()).toBe('change2');
  });

  it('a change after an undo empties the redo list', () => {
    const { history, state } = changes(3);
    const back = history.undo(state)!;
    expect(history.canRedo()).toBe(true);
    history.push(back.ok ? back.project : state, doc([7]), 'other');
    expect([history.canRedo(), history.getLastActionType()]).toEqual([false, 'other']);
  });

  it.each([
    ['an identical state', doc([1]), doc([1])],
    ['a state differing only in updatedAt', doc([1], 'a'), doc([1], 'b')],
  ])('records nothing for %s', (_name, before, after) => {
    const history = new HistoryManager<Doc>();
    history.push(before, after, 'x');
    expect(history.canUndo()).toBe(false);
  });

  it('undo keeps the current updatedAt: the change of time is not part of a step', () => {
    const history = new HistoryManager<Doc>();
    history.push(doc([1], 'a'), doc([2], 'b'), 'x');
    expect(history.undo(doc([2], 'c'))).toMatchObject({ ok: true, project: { items: [1], updatedAt: 'c' } });
  });

  it('a batch makes one step from its opening state to its closing one; pushes inside it are ignored', () => {
    const history = new HistoryManager<Doc>();
    history.startBatch(doc([0]));
    for (let i = 1; i <= 40; i++) history.push(doc([i - 1]), doc([i]), 'moveSelection');
    history.endBatch(doc([40]), 'moveSelectionBatch');
    expect(history.past.map((e) => e.actionType)).toEqual(['moveSelectionBatch']);
    expect(history.undo(doc([40]))).toMatchObject({ ok: true, project: { items: [0] } });
  });

  it('undo and redo wait while a batch is open, so the batch cannot bring back an undone step', () => {
    const { history, state } = changes(2);
    const back = history.undo(state)!;
    const undone = back.ok ? back.project : state;
    history.startBatch(undone);
    expect([history.undo(undone), history.redo(undone)]).toEqual([null, null]);
    history.endBatch(doc([9]), 'moveVertexBatch');
    // The undone change2 was replaced by the drag; undoing the drag gives the state it began on.
    expect(history.past.map((e) => e.actionType)).toEqual(['change1', 'moveVertexBatch']);
    expect(history.undo(doc([9]))).toMatchObject({ ok: true, project: { items: [1] } });
  });

  it.each([
    ['a batch closed without a change records nothing', (h: HistoryManager<Doc>) => (h.startBatch(doc([1])), h.endBatch(doc([1]), 'moveVertexBatch'))],
    ['a cancelled batch records nothing', (h: HistoryManager<Doc>) => (h.startBatch(doc([1])), h.cancelBatch(), h.endBatch(doc([2]), 'x'))],
    ['a push while undoing is ignored', (h: HistoryManager<Doc>) => ((h.isUndoingOrRedoing = true), h.push(doc([1]), doc([2]), 'x'))],
  ])('%s', (_name, run) => {
    const history = new HistoryManager<Doc>();
    run(history);
    expect(history.canUndo()).toBe(false);
  });

  it('a step that no longer applies is dropped with the error, so the older steps stay reachable', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const history = new HistoryManager<Doc>();
    history.push(doc([1]), { ...doc([1]), name: 'a' }, 'rename');
    history.push({ ...doc([1]), name: 'a' }, { ...doc([1, 2]), name: 'a' }, 'add');
    // The item the last step added is gone by another way: its reverse patch names a missing index.
    const failed = history.undo({ ...doc([1]), name: 'a' });
    expect(failed).toMatchObject({ ok: false, actionType: 'add' });
    expect(console.error).toHaveBeenCalledWith('Undo failed:', expect.anything());
    expect([history.undoCount(), history.redoCount()]).toEqual([1, 0]);
    expect(history.undo({ ...doc([1]), name: 'a' })).toMatchObject({ ok: true, project: { items: [1] } });
  });

  it('forgetting a place strips it from the steps both ways and drops the steps left empty', () => {
    const history = new HistoryManager<Doc>();
    const s0 = doc([1]);
    const s1 = { ...doc([1, 2]), name: 'a' };
    const s2 = { ...doc([1, 2, 3]), name: 'a' };
    const s3 = { ...doc([1, 2, 3]), name: 'b' };
    history.push(s0, s1, 'both');
    history.push(s1, s2, 'items');
    history.push(s2, s3, 'name');
    history.undo(s3);
    history.forget(([member]) => member === 'items');
    expect([history.past.map((e) => e.actionType), history.future.map((e) => e.actionType)]).toEqual([['both'], ['name']]);
    // The items stay as they are whichever way the history walks; only the name moves.
    const redone = history.redo(s2);
    expect(redone).toMatchObject({ ok: true, project: { items: [1, 2, 3], name: 'b' } });
    const undone = history.undo(redone!.ok ? redone!.project : s2);
    const first = history.undo(undone!.ok ? undone!.project : s2);
    expect(first).toMatchObject({ ok: true, actionType: 'both', project: { items: [1, 2, 3] } });
    expect(first!.ok && 'name' in first!.project).toBe(false);
  });

  it('clear empties both lists and any open batch', () => {
    const { history, state } = changes(3);
    history.undo(state);
    history.startBatch(state);
    expect(history.clear()).toBe(history);
    expect([history.canUndo(), history.canRedo(), history.batchBeforeState]).toEqual([false, false, null]);
  });
});
