import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markup, p, PAGE, square } from '../../markups/__tests__/namedMarkups';
import type { MarkupData } from '../../markups/types';
import { fakeStore } from './fakeStore';

let t: ReturnType<typeof fakeStore>;
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  t = fakeStore();
  t.store.getState().createProject('Job');
  t.store.getState().setCurrentPageId(PAGE);
  t.calls.length = 0; // the new project's bulk load of nothing
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const state = () => t.store.getState();
const list = (page = PAGE) => state().currentProject!.markups[page] ?? [];
const steps = () => state().history.past.map((s) => s.actionType);
const commands = () => t.calls.map((c) => c.command);
/** Lets the mirror's calls, which go out one after the other, reach the fake native side. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe('markup slice', () => {
  it('files a markup with an empty page id under "default" and mirrors it there', () => {
    state().addMarkup(markup('m1', 'note', [[p(0, 0), p(5, 5)]], {}, ''));
    expect(state().currentProject!.markups.default.map((m) => [m.id, m.pageId])).toEqual([['m1', 'default']]);
    expect(t.calls).toEqual([{ command: 'markup_add', args: { markup: list('default')[0] } }]);
    expect(t.dirtyTracker.added.has('m1')).toBe(true);
    expect(steps()).toEqual(['addMarkup']);
  });

  it('leaves the previous project untouched and refreshes updatedAt', () => {
    state().addMarkup(markup('m1', 'segment', [[p(0, 0), p(3, 4)]], { value: 5 }));
    const before = state().currentProject!;
    state().updateMarkup('m1', { name: 'Renamed' });
    expect(before.markups[PAGE][0].properties.name).toBe('m1');
    expect(list()[0].properties).toEqual({ name: 'Renamed', value: 5 });
    expect(state().currentProject!.updatedAt > before.updatedAt).toBe(true);
    const undone = state().history.undo(state().currentProject!);
    expect(undone?.ok && undone.project.markups).toEqual(before.markups);
  });

  it.each([
    ['segment', true],
    ['count', false],
    ['note', false],
  ] as const)('a record patch that makes a %s measure nothing deletes it: %s', async (type, deleted) => {
    state().addMarkup(markup('m1', type, [[p(0, 0), p(3, 4)]], { value: 5 }));
    state().updateMarkup('m1', { paths: [[p(1, 1), p(1, 1)]], properties: { value: 0 } });
    await settle();
    expect(list().length).toBe(deleted ? 0 : 1);
    expect(steps().at(-1)).toBe(deleted ? 'deleteMarkup-auto' : 'updateMarkup');
    expect(t.dirtyTracker.deleted.has('m1')).toBe(deleted);
    if (deleted) expect(t.calls.at(-1)).toEqual({ command: 'markup_delete', args: { pageId: PAGE, markupId: 'm1' } });
  });

  it.each([
    ['deleteMarkup', () => state().deleteMarkup('gone')],
    ['an update that measures nothing', () => state().updateMarkup('gone', { paths: [[p(1, 1), p(1, 1)]], properties: { value: 0 } })],
    ['a vertex dragged onto the other end', () => state().moveVertex('gone', 0, 1, p(-3, -4))],
    ['a move of the selection that collapses it', () => {
      state().setSelection(['keep', 'gone'], { gone: [1] });
      state().moveSelection(p(-3, -4));
    }],
  ])('a removal by %s takes the markup out of the selection, the others stay', (_, remove) => {
    state().addMarkup(markup('keep', 'count', [[p(9, 9)]], { count: 1 }));
    state().addMarkup(markup('gone', 'segment', [[p(0, 0), p(3, 4)]], { value: 5 }));
    state().setSelection(['keep', 'gone'], { gone: [1] }, { gone: [0] });
    const rev = state().selectionRev;
    remove();
    expect(list().map((m) => m.id)).toEqual(['keep']);
    expect([state().selectedMarkupIds, state().selectedPointIndices, state().selectedShapeIndices]).toEqual([['keep'], {}, {}]);
    expect(state().selectionRev).toBeGreaterThan(rev);
  });

  it('a deduction area survives a vertex move', () => {
    state().addMarkup(markup('d', 'area', [square(0, 0, 100)], { deduction: true, value: -10000 }));
    state().moveVertex('d', 0, 2, p(10, 10));
    expect(list()).toHaveLength(1);
    expect(list()[0].properties.value).toBeCloseTo(-11000);
    expect(steps().at(-1)).toBe('moveVertex');
  });

  it('refuses to drag a hole vertex out of its shell', () => {
    state().addMarkup(markup('a', 'area', [square(0, 0, 100), square(25, 25, 50)], { holeIndices: [1], value: 7500 }));
    const before = state().currentProject;
    state().moveVertex('a', 1, 0, p(-100, 0));
    expect(state().currentProject).toBe(before);
  });

  it('finds a markup on another page and edits it there', async () => {
    state().addMarkup(markup('far', 'note', [[p(0, 0), p(1, 1)]], {}, 'doc:3'));
    state().toggleMarkupVisibility('far');
    expect(list('doc:3')[0].properties.hidden).toBe(true);
    expect(steps().at(-1)).toBe('toggleVisibility');
    state().deleteMarkup('far');
    await settle();
    expect(list('doc:3')).toEqual([]);
    expect(t.calls.at(-1)).toEqual({ command: 'markup_delete', args: { pageId: 'doc:3', markupId: 'far' } });
  });

  it('asks before deleting an item with sub-items, then removes it on confirmation', () => {
    state().addMarkup(markup('parent', 'linear', [[p(0, 0), p(10, 0)]], { value: 10, subItems: [{}, {}] }));
    state().deleteMarkup('parent');
    expect(list()).toHaveLength(1);
    expect(state().pendingDeleteMarkupId).toBe('parent');
    state().confirmDeleteMarkup();
    expect(list()).toEqual([]);
    expect(state().pendingDeleteMarkupId).toBeNull();
    expect(steps().at(-1)).toBe('deleteMarkup');
  });

  it('toggles the page legend on and off', () => {
    state().toggleLegend();
    expect(list().map((m) => m.type)).toEqual(['legend']);
    expect(list()[0].paths[0][2]).toEqual(p(350, 450));
    state().toggleLegend();
    expect(list()).toEqual([]);
  });

  // A drawing tool adds its markup at the first press with no shape and writes the shape later.
  it.each([
    ['a run given its shape over two edits', 'linear', [[[p(0, 0)]], [[p(0, 0), p(30, 40)]]], ['addMarkup'], []],
    ['an area given its shape', 'area', [[[p(0, 0), p(9, 0), p(9, 9)]]], ['addMarkup'], []],
    ['a count given its first point', 'count', [[[p(5, 5)]]], ['addMarkup'], []],
  ] as const)('%s is one undo step: undone it goes, redone it comes back whole', async (_, type, shapes, wanted, left) => {
    state().addMarkup(markup('m0', 'note', [[p(0, 0), p(1, 1)]]));
    state().addMarkup(markup('d', type, []));
    for (const paths of shapes) state().updateMarkup('d', { paths: paths.map((path) => [...path]) });
    const drawn = list();
    expect(steps()).toEqual(['addMarkup', ...wanted]);
    await state().undo();
    expect(list().map((m) => m.id)).toEqual(['m0', ...left]);
    await state().redo();
    expect(list()).toEqual(drawn);
    // Edits after the shape are steps of their own.
    state().updateMarkup('d', { name: 'Renamed' });
    expect(steps()).toEqual(['addMarkup', ...wanted, 'updateMarkup']);
  });

  it('a drawing given up before it had a shape leaves no undo step', async () => {
    state().addMarkup(markup('m0', 'note', [[p(0, 0), p(1, 1)]]));
    state().addMarkup(markup('d', 'area', []));
    state().deleteMarkup('d');
    expect(steps()).toEqual(['addMarkup']);
    await state().undo();
    expect(list()).toEqual([]);
  });

  // Undo and redo pressed while a shape is being drawn, or a step of another kind taken between a
  // markup's first press and its shape: no undo or redo may land on the markup with no shape.
  const shapeless = () => list().filter((m) => m.paths.every((path) => path.length < 2)).map((m) => m.id);
  it.each([
    ['a visibility toggle before the shape', ['toggle', 'shape', 'undo'], ['m0'], ['m0:hidden']],
    ['a visibility toggle before the shape, undone twice', ['toggle', 'shape', 'undo', 'undo'], ['m0'], ['m0']],
    ['an edit of another markup before the shape, then redone', ['rename', 'shape', 'undo', 'redo'], ['m0', 'd'], ['m0:Renamed', 'd']],
    ['a redo pressed mid-shape after an undo', ['undo', 'redo'], ['m0'], ['m0']],
    ['a visibility toggle before the shape, undone and redone', ['toggle', 'shape', 'undo', 'undo', 'redo', 'redo'], ['m0', 'd'], ['m0:hidden', 'd']],
  ] as const)('%s leaves no markup without a shape', async (_, actions, ids, shown) => {
    state().addMarkup(markup('m0', 'segment', [[p(0, 0), p(3, 4)]], { value: 5 }));
    state().addMarkup(markup('d', 'linear', []));
    for (const action of actions) {
      if (action === 'toggle') state().toggleMarkupVisibility('m0');
      if (action === 'rename') state().updateMarkup('m0', { name: 'Renamed' });
      if (action === 'shape') state().updateMarkup('d', { paths: [[p(0, 0), p(30, 40)]] });
      if (action === 'undo') await state().undo();
      if (action === 'redo') await state().redo();
      if (action === 'undo' || action === 'redo') expect(shapeless()).toEqual([]);
    }
    expect(list().map((m) => m.id)).toEqual(ids);
    const label = (m: MarkupData) => m.id + (m.properties.hidden ? ':hidden' : m.properties.name === 'Renamed' ? ':Renamed' : '');
    expect(list().map(label)).toEqual(shown);
  });

  it('changes nothing without a current project', () => {
    const empty = fakeStore();
    empty.store.getState().addMarkup(markup('m', 'note', [[p(0, 0), p(1, 1)]]));
    empty.store.getState().setPageScale(PAGE, empty.store.getState().getPageScale(PAGE));
    expect(empty.store.getState().currentProject).toBeNull();
    expect(empty.calls).toEqual([]);
  });
});

describe('markup mirror', () => {
  it('sends ten rapid updates of three markups as three updates, 150 ms after the last', async () => {
    for (const id of ['a', 'b', 'c']) state().addMarkup(markup(id, 'note', [[p(0, 0), p(1, 1)]]));
    await settle();
    t.calls.length = 0;
    for (let i = 0; i < 10; i++) {
      if (i > 0) await vi.advanceTimersByTimeAsync(10);
      state().updateMarkup(['a', 'b', 'c'][i % 3], { text: `t${i}` });
    }
    await vi.advanceTimersByTimeAsync(149);
    expect(t.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(t.calls.map((c) => [c.command, c.args.pageId, c.args.markupId, (c.args.markup as MarkupData).properties.text])).toEqual([
      ['markup_update', PAGE, 'a', 't9'],
      ['markup_update', PAGE, 'b', 't7'],
      ['markup_update', PAGE, 'c', 't8'],
    ]);
  });

  it('adds and deletes go out at once, in order', async () => {
    state().addMarkup(markup('a', 'note', [[p(0, 0), p(1, 1)]]));
    state().deleteMarkup('a');
    expect(commands()).toEqual(['markup_add']);
    await settle();
    expect(commands()).toEqual(['markup_add', 'markup_delete']);
  });

  it('a bulk load drops updates still waiting, so they cannot overwrite the loaded set', async () => {
    state().addMarkup(markup('a', 'note', [[p(0, 0), p(1, 1)]]));
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    state().updateMarkup('a', { text: 'queued before the load' });
    await state().loadProject(state().currentProject!.id);
    await vi.advanceTimersByTimeAsync(500);
    expect(commands()).toEqual(['markup_add', 'markup_bulk_load']);
  });

  it('logs failed native calls and keeps the front end copy', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failing = fakeStore({ answers: { markup_add: () => Promise.reject('store broken') } });
    failing.store.getState().createProject('x');
    failing.store.getState().addMarkup(markup('a', 'note', [[p(0, 0), p(1, 1)]]));
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith('[R-Tree Sync] markup_add failed:', 'store broken');
    expect(failing.store.getState().currentProject!.markups[PAGE]).toHaveLength(1);
  });
});
