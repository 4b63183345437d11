import { describe, expect, it } from 'vitest';
import { Canvas, PAGE_A, PAGE_B, square } from './fakeHost';

/** A 100 by 100 area with a cut-out begun from its context menu. */
function cuttingOutOfSquare(): Canvas {
  const c = new Canvas();
  c.pick('area');
  c.clicks(square(0, 0, 100));
  c.key('Enter');
  c.store.ui = { ...c.store.ui, cutoutParentId: c.ofType('area')[0].id, isCuttingOut: true };
  return c;
}

describe('area tool', () => {
  function twoPolygons(): Canvas {
    const c = new Canvas();
    c.pick('area');
    c.clicks(square(0, 0, 100));
    c.key('Enter');
    c.clicks(square(500, 500, 50));
    c.key('Enter');
    return c;
  }

  it('two polygons, each closed with Enter, make one area with two rings and the summed value', () => {
    const c = twoPolygons();
    const areas = c.ofType('area');
    expect(areas).toHaveLength(1);
    expect(areas[0].paths).toHaveLength(2);
    expect(areas[0].properties.value).toBe(12500);
    expect(areas[0].properties.name).toBe('Area');
  });

  it('a tool change in the middle of a third polygon with two points drops those points', () => {
    const c = twoPolygons();
    c.clicks([[1000, 1000], [1100, 1000]]);
    c.pick('linear');
    expect(c.ofType('area')[0].paths).toHaveLength(2);
    expect(c.tools.pointsInProgress()).toEqual([]);
  });

  it('a tool change with three points closes the polygon', () => {
    const c = new Canvas();
    c.pick('area');
    c.clicks([[0, 0], [100, 0], [100, 100]]);
    c.pick('select');
    expect(c.ofType('area')[0].properties.value).toBe(5000);
  });

  it('a click and a Shift-click make a rectangle; the next click starts a new area', () => {
    const c = new Canvas();
    c.pick('area');
    c.click(0, 0);
    c.click(200, 100, { shift: true });
    const [rect] = c.ofType('area');
    expect(rect.paths).toEqual([[{ x: 0, y: 0 }, { x: 200, y: 0 }, { x: 200, y: 100 }, { x: 0, y: 100 }]]);
    expect(rect.properties.value).toBe(20000);
    c.click(1000, 1000);
    expect(c.ofType('area')).toHaveLength(2);
  });

  it('a flat Shift rectangle leaves no area', () => {
    const c = new Canvas();
    c.pick('area');
    c.click(0, 0);
    c.click(200, 0, { shift: true });
    expect(c.ofType('area')).toEqual([]);
  });

  it.each([
    ['Enter', 'two points', [[0, 0], [100, 0]]],
    ['Enter', 'three points on a line', [[0, 0], [100, 0], [200, 0]]],
  ] as const)('%s after %s leaves no area', (key, _what, points) => {
    const c = new Canvas();
    c.pick('area');
    c.clicks(points.map(([x, y]) => [x, y]));
    c.key(key);
    expect(c.ofType('area')).toEqual([]);
  });

  it('Escape during the first polygon removes the new markup; during the second it keeps the first', () => {
    const c = new Canvas();
    c.pick('area');
    c.clicks([[0, 0], [100, 0]]);
    c.key('Escape');
    expect(c.ofType('area')).toEqual([]);
    c.pick('area');
    c.clicks(square(0, 0, 100));
    c.key('Enter');
    c.clicks([[500, 500], [600, 500]]);
    c.key('Escape');
    expect(c.ofType('area')[0].paths).toHaveLength(1);
    expect(c.store.ui.activeTool).toBe('area');
  });

  it('a cut-out subtracts a hole from its parent area', () => {
    const c = cuttingOutOfSquare();
    c.clicks(square(25, 25, 50));
    c.key('Enter');
    const area = c.ofType('area')[0];
    expect(area.properties.holeIndices).toEqual([1]);
    expect(area.properties.value).toBe(7500);
    expect(c.store.ui.isCuttingOut).toBe(false);
  });

  it('a cut-out larger than its shell deletes the area', () => {
    const c = cuttingOutOfSquare();
    c.clicks(square(-100, -100, 400));
    c.key('Enter');
    expect(c.ofType('area')).toEqual([]);
  });
});

describe('a double-click finishing a ring or run', () => {
  // The double-click's two presses land on one pixel before its dblclick finishes the shape.
  function doubleClickAt(c: Canvas, x: number, y: number): void {
    c.click(x, y);
    c.click(x, y);
    c.router.doubleClick();
  }

  it.each([
    ['area', 'area', [[0, 0], [100, 0], [100, 100]], [0, 100]],
    ['linear', 'linear', [[0, 0], [100, 0]], [100, 100]],
    ['cut-out', 'area', [[25, 25], [75, 25], [75, 75]], [25, 75]],
  ] as const)('%s: leaves the last vertex once', (kind, type, clicks, last) => {
    const c = kind === 'cut-out' ? cuttingOutOfSquare() : new Canvas();
    if (kind !== 'cut-out') c.pick(type);
    c.clicks(clicks.map(([x, y]) => [x, y]));
    doubleClickAt(c, last[0], last[1]);
    const markup = c.ofType(type)[0];
    const drawn = markup.paths[markup.paths.length - 1];
    expect(drawn).toEqual([...clicks, last].map(([x, y]) => ({ x, y })));
    expect(c.tools.isDrawing()).toBe(false);
  });

  // A ring closes by itself; a run that ends where it began goes round the room.
  it.each([
    ['area', 'area', [[0, 0], [100, 0], [100, 100]], 3, 5000],
    ['cut-out', 'area', [[25, 25], [75, 25], [75, 75]], 3, 8750],
    ['linear', 'linear', [[0, 0], [100, 0], [100, 100]], 4, 341.4],
  ] as const)('%s (%s): a double-click on the first point stores %i vertices', (kind, type, clicks, vertices, value) => {
    const c = kind === 'cut-out' ? cuttingOutOfSquare() : new Canvas();
    if (kind !== 'cut-out') c.pick(type);
    c.clicks(clicks.map(([x, y]) => [x, y]));
    doubleClickAt(c, clicks[0][0], clicks[0][1]);
    const markup = c.ofType(type)[0];
    expect(markup.paths[markup.paths.length - 1]).toHaveLength(vertices);
    expect(markup.properties.value).toBeCloseTo(value, 1);
    expect(c.tools.isDrawing()).toBe(false);
  });

  it.each([
    ['area', [[0, 0], [100, 0], [100, 100]]],
    ['linear', [[0, 0], [100, 0]]],
  ] as const)("%s: a double-click whose second press lands two pixels off stores the first press's vertex only", (type, clicks) => {
    const c = new Canvas();
    c.pick(type);
    c.clicks(clicks.map(([x, y]) => [x, y]));
    c.click(0, 100);
    c.click(2, 101, { clicks: 2 });
    c.router.doubleClick();
    expect(c.ofType(type)[0].paths).toEqual([[...clicks, [0, 100]].map(([x, y]) => ({ x, y }))]);
  });

  it("zoomed out, a press on the last point's pixel adds nothing; one a pixel away is a vertex", () => {
    const c = new Canvas();
    c.viewScale = 0.25;
    c.pick('linear');
    c.clicks([[0, 0], [400, 0], [402, 3], [406, 0]]);
    c.key('Enter');
    expect(c.ofType('linear')[0].paths).toEqual([[{ x: 0, y: 0 }, { x: 400, y: 0 }, { x: 406, y: 0 }]]);
  });
});

describe('runs, segments and rulers', () => {
  it('linear runs closed with Enter go into one markup', () => {
    const c = new Canvas();
    c.pick('linear');
    c.clicks([[0, 0], [30, 40], [30, 140]]);
    c.key('Enter');
    c.clicks([[500, 0], [500, 50]]);
    c.key('Enter');
    const [run] = c.ofType('linear');
    expect(run.paths).toHaveLength(2);
    expect(run.properties.value).toBe(200);
  });

  it('three segments in a row form one segment markup with three paths', () => {
    const c = new Canvas();
    c.pick('segment');
    c.clicks([[0, 0], [100, 0], [0, 100], [0, 200], [300, 300], [300, 350]]);
    const segments = c.ofType('segment');
    expect(segments).toHaveLength(1);
    expect(segments[0].paths.map((p) => p.length)).toEqual([2, 2, 2]);
    expect(segments[0].properties.value).toBe(250);
  });

  it('each ruler is its own markup; a pair at one point leaves nothing', () => {
    const c = new Canvas();
    c.pick('ruler');
    c.clicks([[0, 0], [100, 0], [0, 500], [0, 700], [900, 900], [900, 900]]);
    expect(c.ofType('ruler').map((r) => r.paths)).toEqual([
      [[{ x: 0, y: 0 }, { x: 100, y: 0 }]],
      [[{ x: 0, y: 500 }, { x: 0, y: 700 }]],
    ]);
  });
});

describe('ending a tool run leaves no empty markup', () => {
  it.each([
    ['ruler', 'select'],
    ['note', 'area'],
    ['segment', 'select'],
    ['linear', 'count'],
    ['area', 'ruler'],
  ] as const)('one %s click, then the %s tool', (tool, next) => {
    const c = new Canvas();
    c.pick(tool);
    c.click(10, 10);
    expect(c.store.all()).toHaveLength(1);
    c.pick(next);
    expect(c.store.all()).toEqual([]);
  });

  it('a click with the draw tool', () => {
    const c = new Canvas();
    c.pick('draw');
    c.click(10, 10);
    expect(c.store.all()).toEqual([]);
    expect(c.store.ui.activeTool).toBe('select');
  });
});


// An undo pressed mid-shape takes a step before the shape, and with it the markup the shape was
// begun in (the history holds none without a shape): the points shown still make the shape.
describe('a shape whose markup an undo took away', () => {
  it.each([
    ['area', 'Enter', [[0, 0], [100, 0], [100, 100]], 5000],
    ['linear', 'Enter', [[0, 0], [300, 400]], 500],
    ['area', 'select', [[0, 0], [100, 0], [100, 100]], 5000],
    ['linear', 'count', [[0, 0], [300, 400]], 500],
  ] as const)('%s: its points, then %s, make it in a markup of its own', (tool, end, points, value) => {
    const c = new Canvas();
    c.pick(tool);
    c.clicks(points.map(([x, y]) => [x, y]));
    c.store.project = { ...c.store.project, markups: {} };
    if (end === 'Enter') c.key('Enter');
    else c.pick(end);
    const made = c.ofType(tool);
    expect(made.map((m) => [m.paths, m.properties.value])).toEqual([[[points.map(([x, y]) => ({ x, y }))], value]]);
    expect(c.tools.pointsInProgress()).toEqual([]);
  });
});
describe('count tool', () => {
  it('ten clicks give one count of 10', () => {
    const c = new Canvas();
    c.pick('count');
    c.clicks(Array.from({ length: 10 }, (_, i) => [i * 100, 0] as [number, number]));
    const counts = c.ofType('count');
    expect(counts).toHaveLength(1);
    expect(counts[0].paths).toHaveLength(1);
    expect(counts[0].properties.count).toBe(10);
  });
});

describe('note tool', () => {
  it('two clicks make the arrow, open the note dialog and hand back to select', () => {
    const c = new Canvas();
    c.pick('note');
    c.clicks([[0, 0], [100, 50]]);
    const [note] = c.ofType('note');
    expect(note.paths).toEqual([[{ x: 0, y: 0 }, { x: 100, y: 50 }]]);
    expect(c.store.requests).toContainEqual({ kind: 'openNoteDialog', noteId: note.id });
    expect(c.store.ui.activeTool).toBe('select');
  });
});

describe('draw tool', () => {
  it('a stroke keeps points more than 5 apart, becomes a path and switches back to select', () => {
    const c = new Canvas();
    c.pick('draw');
    c.drag({ x: 0, y: 0 }, { x: 40, y: 0 });
    const [drawing] = c.ofType('draw');
    expect(drawing.paths).toEqual([[{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 20, y: 0 }, { x: 30, y: 0 }, { x: 40, y: 0 }]]);
    expect(c.store.ui.activeTool).toBe('select');
  });

  it('moves within 5 world units of the last point are skipped', () => {
    const c = new Canvas();
    c.pick('draw');
    c.drag({ x: 0, y: 0 }, { x: 16, y: 0 });
    expect(c.ofType('draw')[0].paths).toEqual([[{ x: 0, y: 0 }, { x: 8, y: 0 }, { x: 16, y: 0 }]]);
  });
});

describe('highlight tool', () => {
  it.each([
    ['a drag of 20 px at zoom 1', 1, 20, 1],
    ['a drag of 8 px at zoom 1', 1, 8, 0],
    ['a drag of 8 world units at zoom 2 (16 px)', 2, 8, 1],
    ['a drag of 4 world units at zoom 2 (8 px)', 2, 4, 0],
  ])('%s', (_what, zoom, length, expected) => {
    const c = new Canvas();
    c.viewScale = zoom;
    c.pick('highlight');
    c.drag({ x: 100, y: 100 }, { x: 100 + length, y: 100 });
    expect(c.ofType('highlight')).toHaveLength(expected);
  });

  it('the rectangle runs from the top-left clockwise, is selected and the tool goes back to select', () => {
    const c = new Canvas();
    c.pick('highlight');
    c.drag({ x: 100, y: 100 }, { x: 40, y: 160 });
    const [highlight] = c.ofType('highlight');
    expect(highlight.paths).toEqual([[{ x: 40, y: 100 }, { x: 100, y: 100 }, { x: 100, y: 160 }, { x: 40, y: 160 }]]);
    expect(highlight.properties.alpha).toBe(0.5);
    expect(c.store.ui.selectedMarkupIds).toEqual([highlight.id]);
    expect(c.store.ui.activeTool).toBe('select');
  });
});

describe('new markups', () => {
  it('start with the tool defaults on the current page and become the selection', () => {
    const c = new Canvas();
    c.pick('segment');
    c.clicks([[0, 0], [10, 0]]);
    const [segment] = c.ofType('segment');
    expect(segment.pageId).toBe(PAGE_A);
    expect(segment.properties).toMatchObject({ name: 'Segment measurement', unit: 'ft', value: 10 });
    expect(c.store.ui.selectedMarkupIds).toEqual([segment.id]);
    expect(c.store.ui.toolDefaults.segment.value).toBe(0);
  });
});

describe('page changes', () => {
  it('drop the points in progress; the polygon on the new page starts afresh', () => {
    const c = new Canvas();
    c.pick('area');
    c.clicks([[0, 0], [100, 0]]);
    c.store.ui.currentPageId = 'doc:1';
    c.tools.toolChanged();
    expect(c.tools.pointsInProgress()).toEqual([]);
    c.clicks([[500, 500], [600, 500], [600, 600]]);
    c.key('Enter');
    expect(c.store.pageMarkups('doc:1')[0].properties.value).toBe(5000);
    expect(c.store.pageMarkups(PAGE_A)).toEqual([]);
  });
});

describe('previews', () => {
  it('the area tool previews the points and the pointer, a Shift rectangle from one point', () => {
    const c = new Canvas();
    c.pick('area');
    c.click(0, 0);
    c.router.move({ screen: { x: 50, y: 20 }, button: 0, altKey: false, shiftKey: false });
    expect(c.store.previews.at(-1)).toEqual({ kind: 'shape', tool: 'area', points: [{ x: 0, y: 0 }, { x: 50, y: 20 }] });
    c.router.move({ screen: { x: 50, y: 20 }, button: 0, altKey: false, shiftKey: true });
    expect(c.store.previews.at(-1)).toEqual({
      kind: 'shape',
      tool: 'area',
      points: [{ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 50, y: 20 }, { x: 0, y: 20 }, { x: 0, y: 0 }],
    });
  });

  it.each([
    ['calibration line', { isCalibrating: true }, 'select', { kind: 'line', from: { x: 0, y: 0 }, to: { x: 30, y: 40 }, width: 2, color: 0x3b82f6 }],
    ['region', { isBatchRenameActive: true }, 'select', { kind: 'rect', from: { x: 0, y: 0 }, to: { x: 30, y: 40 }, fill: 0x10b981, fillAlpha: 0.2, stroke: 0x10b981, strokeWidth: 2 }],
    ['highlight', {}, 'highlight', { kind: 'rect', from: { x: 0, y: 0 }, to: { x: 30, y: 40 }, fill: 0xffff00, fillAlpha: 0.5, stroke: 0xffff00, strokeWidth: 1 }],
  ] as const)('the %s while dragging', (_what, ui, tool, preview) => {
    const c = new Canvas();
    c.pick(tool);
    c.store.ui = { ...c.store.ui, ...ui };
    const at = (x: number, y: number) => ({ screen: { x, y }, button: 0, altKey: false, shiftKey: false });
    c.router.down(at(0, 0));
    c.router.move(at(30, 40));
    expect(c.store.previews.at(-1)).toEqual(preview);
  });

  it.each([
    ['a calibration ended after its first click', { isCalibrating: true }, { isCalibrating: false }],
    ['a calibration whose page is turned', { isCalibrating: true }, { currentPageId: PAGE_B }],
    ['a region drag whose page is turned', { isBatchRenameActive: true }, { currentPageId: PAGE_B }],
  ] as const)('%s leaves no line or box on the canvas', (_what, during, after) => {
    const c = new Canvas();
    c.store.ui = { ...c.store.ui, ...during };
    c.tools.toolChanged();
    c.press(0, 0);
    c.hover(300, 400);
    expect(c.store.previews.at(-1)).not.toBeNull();
    c.store.ui = { ...c.store.ui, ...after };
    c.tools.toolChanged();
    expect(c.store.previews.at(-1)).toBeNull();
  });

  it('a highlight drag cut short by a tool change leaves no markup', () => {
    const c = new Canvas();
    c.pick('highlight');
    c.router.down({ screen: { x: 0, y: 0 }, button: 0, altKey: false, shiftKey: false });
    c.pick('select');
    expect(c.store.all()).toEqual([]);
  });
});

describe('cut-out ended elsewhere', () => {
  it('drops its points; the next click draws with the area tool again', () => {
    const c = cuttingOutOfSquare();
    c.clicks([[10, 10], [20, 10]]);
    c.store.ui = { ...c.store.ui, cutoutParentId: null, isCuttingOut: false };
    c.tools.toolChanged();
    expect(c.tools.pointsInProgress()).toEqual([]);
    c.clicks([[500, 500], [600, 500], [600, 600]]);
    c.key('Enter');
    expect(c.ofType('area')[0].properties).toMatchObject({ value: 15000, holeIndices: [] });
  });
});
