import { describe, expect, it } from 'vitest';
import type { Path } from '../../geometry/types';
import { markup, p, square } from './namedMarkups';
import { deleteSelectionEdit, moveSelectionEdit, pastedCopies, type SelectionState } from '../selectionEdits';
import type { MarkupData } from '../types';

/** Two shells, each with a cut-out: rings 0 (shell A), 1 (hole in A), 2 (shell B), 3 (hole in B). */
const twoShells = () =>
  markup('a', 'area', [square(0, 0, 100), square(10, 10, 10), square(200, 0, 100), square(210, 10, 10)], { value: 19800, holeIndices: [1, 3] });
const run = () => markup('l', 'linear', [[p(0, 0), p(10, 0), p(20, 0)], [p(0, 50), p(10, 50)]], { value: 30 });
const count = () => markup('c', 'count', [[p(0, 0), p(10, 0), p(20, 0)]], { count: 3 });
const sel = (ids: string[], points: Record<string, number[]> = {}, shapes: Record<string, number[]> = {}): SelectionState => ({
  selectedMarkupIds: ids,
  selectedPointIndices: points,
  selectedShapeIndices: shapes,
});

describe('deleteSelection', () => {
  it.each([
    ['a whole markup', [run()], sel(['l']), [], ['l']],
    ['a count point', [count()], sel(['c'], { c: [1] }), [{ id: 'c', paths: [[p(0, 0), p(20, 0)]], count: 2 }], []],
    ['every count point', [count()], sel(['c'], { c: [0, 1, 2] }), [], ['c']],
    ['one run of two', [run()], sel(['l'], {}, { l: [0] }), [{ id: 'l', paths: [[p(0, 50), p(10, 50)]], value: 10 }], []],
    ['a vertex of every run: the short one goes', [run()], sel(['l'], { l: [1] }), [{ id: 'l', paths: [[p(0, 0), p(20, 0)]], value: 20 }], []],
    ['a note by a point', [markup('n', 'note', [[p(0, 0), p(1, 1)]])], sel(['n'], { n: [0] }), [], ['n']],
  ])('%s', (_name, list, selection, kept, deleted) => {
    const result = deleteSelectionEdit(list, selection);
    expect(result.deleted).toEqual(deleted);
    expect(result.list.map((m) => ({ id: m.id, paths: m.paths, ...(m.type === 'count' ? { count: m.properties.count } : { value: m.properties.value }) }))).toEqual(kept);
  });

  it('a removed shell takes its own cut-out, and the holes that stay are renumbered', () => {
    const [rest] = deleteSelectionEdit([twoShells()], sel(['a'], {}, { a: [0] })).list;
    expect(rest.paths).toEqual([square(200, 0, 100), square(210, 10, 10)]);
    expect(rest.properties.holeIndices).toEqual([1]);
    expect(rest.properties.value).toBe(9900);
  });

  it.each([
    ['the only shell is removed', [0]],
    ['both shells are removed', [0, 2]],
  ])('an area goes when %s', (_name, shapes) => {
    const area = markup('a', 'area', [square(0, 0, 100), square(10, 10, 10), square(50, 50, 10)], { value: 9800, holeIndices: [1, 2] });
    const input = shapes.length === 1 ? area : twoShells();
    expect(deleteSelectionEdit([input], sel(['a'], {}, { a: shapes })).deleted).toEqual(['a']);
  });

  it('removing a hole by its ring keeps the shell and gives the area back', () => {
    const [rest] = deleteSelectionEdit([twoShells()], sel(['a'], {}, { a: [1] })).list;
    expect(rest.properties.holeIndices).toEqual([2]);
    expect(rest.properties.value).toBe(19900);
  });

  it('hidden markups are skipped and counted; a deduction area is deleted by its selection, not for its sign', () => {
    const hidden = [markup('h1', 'linear', [[p(0, 0), p(1, 0)]], { hidden: true, value: 1 }), markup('h2', 'count', [[p(0, 0)]], { hidden: true, count: 1 })];
    const deduction = markup('d', 'area', [square(0, 0, 10), square(20, 0, 10)], { value: -200, deduction: true });
    const result = deleteSelectionEdit([...hidden, deduction], sel(['h1', 'h2', 'd'], {}, { d: [1] }));
    expect(result.hiddenSkipped).toBe(2);
    expect(result.deleted).toEqual([]);
    expect(result.list[2].paths).toEqual([square(0, 0, 10)]);
    expect(result.list[2].properties.value).toBe(-100);
  });
});

describe('moveSelection', () => {
  const d = p(5, -3);
  const moved = (path: Path) => path.map((q) => p(q.x + 5, q.y - 3));

  it.each([
    ['a whole area moves its shells and their cut-outs', sel(['a']), (a: MarkupData) => a.paths.map(moved)],
    ['a selected shell takes only its own cut-out', sel(['a'], {}, { a: [2] }), (a: MarkupData) => [a.paths[0], a.paths[1], moved(a.paths[2]), moved(a.paths[3])]],
    ['a selected cut-out moves alone inside its shell', sel(['a'], {}, { a: [1] }), (a: MarkupData) => [a.paths[0], moved(a.paths[1]), a.paths[2], a.paths[3]]],
    [
      'point-selected vertices move alone, cut-outs stay',
      sel(['a'], { a: [0] }),
      (a: MarkupData) => [[p(5, -3), ...a.paths[0].slice(1)], a.paths[1], [p(205, -3), ...a.paths[2].slice(1)], a.paths[3]],
    ],
  ])('%s', (_name, selection, expected) => {
    const area = twoShells();
    const [result] = moveSelectionEdit([area], selection, d).list;
    expect(result.paths).toEqual(expected(area));
  });

  it('a selected cut-out pushed out of its shell stays where it was', () => {
    const area = twoShells();
    const [result] = moveSelectionEdit([area], sel(['a'], {}, { a: [1] }), p(500, 0)).list;
    expect(result.paths[1]).toEqual(area.paths[1]);
  });

  it('Shift+Right on one vertex of a run moves it 10 and measures the run again; hidden markups stay', () => {
    const hidden = markup('h', 'linear', [[p(0, 0), p(1, 0)]], { hidden: true, value: 1 });
    const result = moveSelectionEdit([run(), hidden], sel(['l', 'h'], { l: [2] }, { l: [0] }), p(10, 0));
    expect(result.list[0].paths[0]).toEqual([p(0, 0), p(10, 0), p(30, 0)]);
    expect(result.list[0].properties.value).toBe(40);
    expect(result.list[1]).toBe(hidden);
    expect(result.changed.map((m) => m.id)).toEqual(['l']);
  });
});

describe('paste', () => {
  it('copies get new ids, the target page and +20,+20; properties are copies that keep the recording group', () => {
    const source = markup('a', 'area', [square(0, 0, 10)], { value: 100, recordingGroupId: 'g1' });
    let n = 0;
    const [copy] = pastedCopies([source], 'doc:3', () => `new${++n}`);
    expect(copy).toEqual({ ...source, id: 'new1', pageId: 'doc:3', paths: [square(20, 20, 10)] });
    expect(copy.properties).not.toBe(source.properties);
  });
});
