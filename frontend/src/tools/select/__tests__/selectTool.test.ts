import { beforeEach, describe, expect, it, vi } from 'vitest';
import { markup, p, PAGE, square } from '../../../markups/__tests__/namedMarkups';
import type { MarkupData } from '../../../markups/types';
import { fakeStore } from '../../../store/__tests__/fakeStore';
import { createStoreSelectHost } from '../../../store/selectHost';
import { boxCatch, contextTarget, hitTestMarkups } from '../hitTest';
import { SelectTool, type SelectPreview } from '../SelectTool';

const VIEW = { viewScale: 1, pixelsPerFoot: 54 };

describe('hit tests', () => {
  const area = markup('a', 'area', [square(0, 0, 100), square(40, 40, 20)], { value: 9600, holeIndices: [1] });
  const run = markup('l', 'linear', [[p(0, 50), p(100, 50)]], { value: 100 });
  const count = markup('c', 'count', [[p(300, 300), p(400, 300)]], { count: 2, shape: 'square', symbolSize: 10, scaleWithZoom: false });
  const legend = markup('g', 'legend', [square(500, 0, 100)]);
  const hidden = markup('h', 'linear', [[p(0, 50), p(100, 50)]], { value: 100, hidden: true });

  it.each([
    ['the top markup of two on the same spot', [area, run], p(50, 51), { markupId: 'l', shapeIndex: 0 }],
    ['an area edge names its ring', [area], p(100, 30), { markupId: 'a', shapeIndex: 0 }],
    ['a cut-out edge names the cut-out', [area], p(60, 50), { markupId: 'a', shapeIndex: 1 }],
    ['inside an area, away from its edges', [area], p(20, 80), { markupId: 'a', shapeIndex: 0 }],
    ['a hidden markup is passed over', [area, hidden], p(50, 51), { markupId: 'a', shapeIndex: 0 }],
    ['a count symbol corner hits its point', [count], p(409, 309), { markupId: 'c', pointIndex: 1 }],
    ['inside a legend box', [legend], p(550, 50), { markupId: 'g' }],
    ['nothing near', [area, run, count], p(250, 250), null],
  ])('%s', (_name, markups, at, expected) => {
    expect(hitTestMarkups(at, markups, VIEW)).toEqual(expected);
  });

  it('the hit radius is 5 screen pixels at every zoom', () => {
    expect(hitTestMarkups(p(50, 54), [run], VIEW)).not.toBeNull();
    expect(hitTestMarkups(p(50, 56), [run], VIEW)).toBeNull();
    expect(hitTestMarkups(p(50, 60), [run], { ...VIEW, viewScale: 0.5 })).not.toBeNull();
  });

  it('a box catches a count point whose symbol it touches, and any path with a point in it', () => {
    const box = { x: 404, y: 304, w: 50, h: 50 };
    expect(boxCatch(count, box, VIEW)).toEqual({ points: [1] });
    expect(boxCatch(markup('m', 'linear', [[p(0, 0), p(10, 0)], [p(0, 50), p(10, 50)], [p(0, 90), p(10, 90)]]), { x: 5, y: 45, w: 10, h: 10 }, VIEW)).toEqual({ shapes: [1] });
  });

  it.each([
    ['near a run: Add Point only', [run], p(30, 52), { type: 'add_point', markupId: 'l', pathIndex: 0, edgeIndex: 0, point: p(30, 50), isArea: false }],
    ['near an area edge, the closing one too: Add Point and Cut Out', [area], p(-2, 30), { type: 'add_point', markupId: 'a', pathIndex: 0, edgeIndex: 3, point: p(0, 30), isArea: true }],
    ['inside an area: Cut Out', [area], p(20, 80), { type: 'area_context', markupId: 'a', ringIndex: 0 }],
    ['outside everything: no menu', [area, run], p(250, 250), null],
  ])('right-click %s', (_name, markups, at, expected) => {
    expect(contextTarget(at, markups, VIEW)).toEqual(expected);
  });
});

/** The select tool over a store with a page: the previews it shows are kept. */
function selectOverStore(markups: MarkupData[]) {
  const t = fakeStore();
  const s = () => t.store.getState();
  s().createProject('Job');
  s().setCurrentPageId(PAGE);
  for (const m of markups) s().addMarkup(m);
  const previews: (SelectPreview | null)[] = [];
  const tool = new SelectTool(createStoreSelectHost(t.store, (async () => []) as never, { viewScale: () => 1, showPreview: (pv) => previews.push(pv), setCursor: () => {} }));
  const list = () => s().currentProject!.markups[PAGE];
  const drag = (from: [number, number], to: [number, number], steps = 1, shiftKey = false) => {
    const handled = tool.press(p(...from), { shiftKey });
    for (let i = 1; i <= steps; i++) tool.move(p(from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps), { shiftKey });
    tool.release(p(...to));
    return handled;
  };
  return { s, tool, list, drag, previews };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('the select tool', () => {
  it('a vertex of a selected area dragged 100 units is one undo step that undo restores exactly', async () => {
    const w = selectOverStore([markup('a', 'area', [square(0, 0, 540)], { value: 291600 })]);
    w.s().setSelection(['a']);
    const original = w.list()[0].paths;
    const steps = w.s().history.undoCount();
    w.drag([540, 540], [640, 540], 10);
    expect(w.list()[0].paths[0][2]).toEqual(p(640, 540));
    expect([w.s().history.undoCount() - steps, w.s().history.getLastActionType()]).toEqual([1, 'moveVertexBatch']);
    const preview = w.previews.filter((pv) => pv?.kind === 'markups').at(-1);
    expect(preview?.kind === 'markups' && preview.markups[0].paths).toEqual(w.list()[0].paths);
    await w.s().undo();
    expect(w.list()[0].paths).toEqual(original);
  });

  it('a dragged vertex snaps onto another markup\'s corner within 12 units; with Shift it does not', () => {
    const w = selectOverStore([markup('a', 'area', [square(0, 0, 100)], { value: 10000 }), markup('b', 'area', [square(300, 0, 100)], { value: 10000 })]);
    w.s().setSelection(['a']);
    w.drag([100, 0], [293, 5], 4);
    expect(w.list()[0].paths[0][1]).toEqual(p(300, 0));
    w.s().setSelection(['a']);
    w.drag([300, 0], [293, 5], 2, true);
    expect(w.list()[0].paths[0][1]).toEqual(p(293, 5));
  });

  it('clicking an edge selects its ring; dragging at once moves only that ring, in one step; a release in place records none', () => {
    const w = selectOverStore([markup('a', 'area', [square(0, 0, 100), square(200, 0, 100)], { value: 20000 })]);
    const steps = w.s().history.undoCount();
    w.drag([250, 0], [250, 0], 0);
    expect([w.s().selectedMarkupIds, w.s().selectedShapeIndices]).toEqual([['a'], { a: [1] }]);
    expect(w.s().history.undoCount()).toBe(steps);
    w.drag([250, 0], [260, 20], 40);
    expect(w.list()[0].paths).toEqual([square(0, 0, 100), square(210, 20, 100)]);
    expect([w.s().history.undoCount() - steps, w.s().history.getLastActionType()]).toEqual([1, 'moveSelectionBatch']);
  });

  it('Shift-clicking two vertices of a selected run selects both points', () => {
    const w = selectOverStore([markup('l', 'linear', [[p(0, 0), p(100, 0), p(200, 0)]], { value: 200 })]);
    w.s().setSelection(['l']);
    w.drag([0, 0], [0, 0], 0, true);
    w.drag([200, 0], [200, 0], 0, true);
    expect(w.s().selectedPointIndices).toEqual({ l: [0, 2] });
  });

  it('a box catches what it touches and a box click clears the selection', async () => {
    const w = selectOverStore([
      markup('l', 'linear', [[p(0, 0), p(10, 0)], [p(0, 50), p(10, 50)], [p(0, 90), p(10, 90)]], { value: 30 }),
      markup('c', 'count', [[p(300, 300), p(400, 300)]], { count: 2, symbolSize: 10, scaleWithZoom: false }),
    ]);
    w.drag([-20, 40], [20, 60], 3);
    await vi.waitFor(() => expect(w.s().selectedMarkupIds).toEqual(['l']));
    expect(w.s().selectedShapeIndices).toEqual({ l: [1] });
    // Only the corner of the first symbol lies in this box, not its centre.
    w.drag([250, 250], [292, 292], 3);
    await vi.waitFor(() => expect(w.s().selectedPointIndices).toEqual({ c: [0] }));
    expect(w.s().selectedMarkupIds).toEqual(['c']);
    w.drag([-20, 200], [-17, 200], 1);
    await vi.waitFor(() => expect(w.s().selectedMarkupIds).toEqual([]));
  });

  it('with a drawing tool, a press near a vertex of the selected markup is taken by a vertex drag; elsewhere it is not', () => {
    const w = selectOverStore([markup('l', 'linear', [[p(0, 0), p(100, 0)]], { value: 100 })]);
    w.s().setPageScale(PAGE, { id: 'arch-1-4', name: 'q', category: 'architectural', pixelsPerFoot: 54, displayUnit: 'ft' });
    w.s().setActiveTool('linear');
    w.s().setSelection(['l']);
    expect(w.drag([104, 0], [104, 0], 0)).toBe(true);
    expect(w.list()[0].paths[0]).toEqual([p(0, 0), p(100, 0)]);
    expect(w.s().activeTool).toBe('linear');
    expect(w.tool.press(p(300, 300), { shiftKey: false })).toBe(false);
  });

  // Escape and a right-click in the middle of each kind of drag: nothing changes and no step is recorded.
  it.each([
    ['a move', 'a', [50, 0], [150, 80]],
    ['a vertex drag', 'a', [100, 100], [180, 160]],
    ['a resize', 'h', [300, 100], [380, 160]],
    ['a box selection', 'a', [-50, -50], [120, 120]],
  ] as const)('%s cancelled mid-drag leaves the markups, the selection and the history as they were', async (_what, selected, from, to) => {
    const w = selectOverStore([markup('a', 'area', [square(0, 0, 100)], { value: 10000 }), markup('h', 'highlight', [square(200, 0, 100)], {})]);
    w.s().setSelection([selected]);
    const before = structuredClone(w.list());
    const steps = w.s().history.undoCount();
    expect(w.tool.press(p(from[0], from[1]), { shiftKey: false })).toBe(true);
    w.tool.move(p((from[0] + to[0]) / 2, (from[1] + to[1]) / 2), { shiftKey: false });
    expect(w.tool.cancel()).toBe(true);
    expect(w.previews.at(-1)).toBeNull();
    w.tool.move(p(to[0], to[1]), { shiftKey: false });
    expect(w.tool.release(p(to[0], to[1]))).toBe(false);
    await new Promise((r) => setTimeout(r, 0));
    expect(w.list()).toEqual(before);
    expect(w.s().selectedMarkupIds).toEqual([selected]);
    expect(w.s().history.undoCount()).toBe(steps);
    // The batch is closed: the next edit is a step of its own that undo takes back alone.
    w.s().moveSelection(p(5, 0));
    expect(w.s().history.undoCount()).toBe(steps + 1);
    expect(w.tool.cancel()).toBe(false);
  });

  it("a highlight's left handle dragged past its minimum keeps the least width", () => {
    const w = selectOverStore([markup('h', 'highlight', [square(0, 0, 100)], {})]);
    w.s().setSelection(['h']);
    w.drag([0, 50], [95, 50], 5);
    expect(w.list()[0].paths[0]).toEqual([p(95, 0), p(105, 0), p(105, 100), p(95, 100)]);
  });
});
