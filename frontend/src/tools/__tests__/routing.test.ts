import { describe, expect, it } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { PointerRouter } from '../PointerRouter';
import { ToolController } from '../ToolController';
import { setActiveToolChange } from '../toolSelection';
import { Canvas, FakeStore, PAGE_A, square } from './fakeHost';

const corner = (id: string, type: MarkupData['type'], x: number, y: number): MarkupData => ({
  id,
  type,
  pageId: PAGE_A,
  paths: [[{ x, y }, { x: x + 300, y }, { x: x + 300, y: y + 300 }]],
  properties: {},
});

describe('pointer buttons', () => {
  it.each([
    ['middle button', { button: 1 }, true, 0],
    ['left button with Alt', { alt: true }, true, 0],
    ['left button', {}, false, 1],
    ['right button', { button: 2 }, false, 0],
  ])('%s with the count tool', (_what, gesture, pans, counted) => {
    const c = new Canvas();
    c.pick('count');
    c.click(50, 50, gesture);
    expect(c.panned.length > 0).toBe(pans);
    expect(c.ofType('count')).toHaveLength(counted);
  });

  it.each([
    ['read-only', { readOnly: true }],
    ['comparing', { comparing: true }],
  ])('while %s the tools take no press', (_what, ui) => {
    const c = new Canvas();
    c.pick('count');
    c.store.ui = { ...c.store.ui, ...ui };
    c.click(50, 50);
    expect(c.store.all()).toEqual([]);
  });

  it('the select tool makes nothing', () => {
    const c = new Canvas();
    c.clicks(square(0, 0, 100));
    c.key('Enter');
    expect(c.store.all()).toEqual([]);
  });
});

describe('snapping', () => {
  it.each([
    ['snap on, no Shift: onto the corner', true, false, { x: 1000, y: 1000 }],
    ['snap on, Shift: at the pointer', true, true, { x: 1008, y: 1000 }],
    ['snap off, Shift: onto the corner', false, true, { x: 1000, y: 1000 }],
    ['snap off, no Shift: at the pointer', false, false, { x: 1008, y: 1000 }],
  ])('%s', (_what, snapEnabled, shift, expected) => {
    const c = new Canvas();
    c.store.add(corner('other', 'area', 1000, 1000));
    c.store.ui.snapEnabled = snapEnabled;
    c.pick('count');
    c.click(1008, 1000, { shift });
    expect(c.ofType('count')[0].paths[0]).toEqual([expected]);
  });

  it('a legend corner never attracts the pointer', () => {
    const c = new Canvas();
    c.store.add(corner('legend', 'legend', 1000, 1000));
    c.pick('count');
    c.click(1004, 1000);
    expect(c.ofType('count')[0].paths[0]).toEqual([{ x: 1004, y: 1000 }]);
  });
});

describe('calibration clicks', () => {
  it('two clicks open the dialog with their distance and the next click starts over', () => {
    const c = new Canvas();
    c.store.ui.isCalibrating = true;
    c.clicks([[0, 0], [300, 400], [10, 10]]);
    expect(c.store.requests.filter((r) => r.kind === 'openCalibrationDialog')).toEqual([{ kind: 'openCalibrationDialog', distance: 500 }]);
    expect(c.tools.calibrationPoints()).toEqual([{ x: 10, y: 10 }]);
    expect(c.store.all()).toEqual([]);
  });

  it('snaps even with snapping off', () => {
    const c = new Canvas();
    c.store.add(corner('other', 'area', 1000, 1000));
    c.store.ui = { ...c.store.ui, isCalibrating: true, snapEnabled: false };
    c.click(1005, 1005);
    expect(c.tools.calibrationPoints()).toEqual([{ x: 1000, y: 1000 }]);
  });
});

describe('region drags', () => {
  it.each([
    ['batch rename', { isBatchRenameActive: true }, 'batchRenameRegion', { x: 100, y: 100 }, { x: 40, y: 300 }, { x: 40, y: 100, width: 60, height: 200 }],
    ['batch rename, too narrow', { isBatchRenameActive: true }, 'batchRenameRegion', { x: 100, y: 100 }, { x: 105, y: 300 }, null],
    ['auto-count sample', { isAutoCountActive: true }, 'autoCountRegion', { x: 0, y: 0 }, { x: 20, y: 30 }, { x: 0, y: 0, width: 20, height: 30 }],
  ] as const)('%s', (_what, ui, key, from, to, region) => {
    const c = new Canvas();
    c.pick('area');
    c.store.ui = { ...c.store.ui, ...ui };
    c.drag(from, to);
    expect(c.store.ui[key]).toEqual(region);
    expect(c.store.all()).toEqual([]);
    expect(c.store.previews.at(-1)).toBeNull();
  });
});

describe('auto-count clicks', () => {
  const region = { x: 0, y: 0, width: 20, height: 10 };
  const candidate = (id: string, status: 'accepted' | 'low' | 'rejected', x: number) => ({
    id,
    pageId: PAGE_A,
    center: { x, y: 5 },
    bbox: { x: x - 10, y: 0, width: 20, height: 10 },
    score: 0.9,
    status,
  });

  it.each([
    ['on an accepted candidate', [candidate('a', 'accepted', 10)], { x: 12, y: 5 }, { kind: 'updateAutoCountCandidate', id: 'a', patch: { status: 'rejected', userModified: true } }],
    ['on a low one', [candidate('a', 'low', 10)], { x: 12, y: 5 }, { kind: 'updateAutoCountCandidate', id: 'a', patch: { status: 'accepted', userModified: true } }],
    ['on two overlapping: the last added', [candidate('a', 'low', 10), candidate('b', 'rejected', 15)], { x: 12, y: 5 }, { kind: 'updateAutoCountCandidate', id: 'b', patch: { status: 'accepted', userModified: true } }],
  ])('%s', (_what, candidates, point, expected) => {
    const c = new Canvas();
    c.store.ui = { ...c.store.ui, isAutoCountActive: true, autoCountRegion: region, autoCountCandidates: candidates };
    c.click(point.x, point.y);
    expect(c.store.requests.at(-1)).toEqual(expected);
  });

  it('a click on no candidate adds a manual one the size of the sample', () => {
    const c = new Canvas();
    c.store.ui = { ...c.store.ui, isAutoCountActive: true, autoCountRegion: region, autoCountCandidates: [candidate('a', 'accepted', 10)] };
    c.click(200, 100);
    expect(c.store.requests.at(-1)).toEqual({
      kind: 'addAutoCountCandidate',
      candidate: { id: 'id1', pageId: PAGE_A, center: { x: 200, y: 100 }, bbox: { x: 190, y: 95, width: 20, height: 10 }, score: 1, status: 'accepted', manual: true, userModified: true },
    });
  });
});

describe('keys on the canvas', () => {
  it.each([
    ['Escape with a selection keeps the tool', 'Escape', 'count', 'count'],
    ['Escape with nothing selected goes to select', 'Escape', 'none', 'select'],
    ['Escape with only a markup an undo took away selected goes to select', 'Escape', 'gone', 'select'],
    ['C goes to select', 'c', 'count', 'select'],
  ])('%s', (_what, key, selected, tool) => {
    const c = new Canvas();
    c.pick('count');
    c.click(10, 10);
    if (selected !== 'count') c.store.ui.selectedMarkupIds = selected === 'gone' ? ['gone'] : [];
    expect(c.key(key)).toBe(true);
    expect(c.store.ui.activeTool).toBe(tool);
    expect(c.store.ui.selectedMarkupIds).toEqual([]);
    expect(c.ofType('count')).toHaveLength(1);
  });

  it('N finishes the shape in progress like Enter; without one neither is taken', () => {
    const c = new Canvas();
    c.pick('linear');
    expect(c.key('Enter')).toBe(false);
    c.clicks([[0, 0], [0, 100]]);
    expect(c.key('n')).toBe(true);
    expect(c.ofType('linear')[0].properties.value).toBe(100);
  });

  it.each([
    ['finishes the shape in progress', false, 1],
    ['does nothing read-only', true, 0],
  ])('a double-click %s', (_what, readOnly, rings) => {
    const c = new Canvas();
    c.pick('area');
    c.clicks([[0, 0], [100, 0], [100, 100]]);
    c.store.ui.readOnly = readOnly;
    c.router.doubleClick();
    expect(c.ofType('area')[0].paths).toHaveLength(rings);
  });
});

describe('the select tool and panning come first', () => {
  function withHandlers(selectTakes: boolean) {
    const store = new FakeStore();
    const tools = new ToolController(store);
    const log: string[] = [];
    let panning = false;
    const router = new PointerRouter(store, tools, { toWorld: (p) => ({ x: p.x * 2, y: p.y * 2 }), scale: () => 0.5 }, {
      pan: {
        start: () => void (panning = true),
        move: () => panning,
        end: () => {
          const was = panning;
          panning = false;
          return was;
        },
      },
      select: {
        press: (world) => (log.push(`press ${world.x}`), selectTakes),
        move: () => false,
        release: (world) => (log.push(`release ${world.x}`), selectTakes),
        cancel: () => (log.push('cancel'), selectTakes),
      },
    });
    store.apply(setActiveToolChange(store.ui, 'count', store.project, PAGE_A));
    tools.toolChanged();
    return { store, router, log };
  }
  const at = (x: number, button = 0) => ({ screen: { x, y: 0 }, button, altKey: false, shiftKey: false });

  it.each([
    ['takes a press on a handle: the tool adds nothing', true, 0],
    ['passes: the count gets the world point', false, 1],
  ])('select %s', (_what, takes, counted) => {
    const { store, router, log } = withHandlers(takes);
    router.down(at(50));
    router.up(at(50));
    expect(store.all().filter((m) => m.type === 'count')).toHaveLength(counted);
    if (counted) expect(store.all()[0].paths[0]).toEqual([{ x: 100, y: 0 }]);
    expect(log).toEqual(['press 100', 'release 100']);
  });

  it.each([
    ['during a select drag ends it and nothing else: the selection and the tool stay', true, 'count', ['s1']],
    ['with no drag drops the selection', false, 'count', []],
  ])('Escape %s', (_what, dragging, tool, selection) => {
    const { store, router, log } = withHandlers(dragging);
    store.ui.selectedMarkupIds = ['s1'];
    store.add({ id: 's1', type: 'linear', paths: [[{ x: 0, y: 0 }, { x: 9, y: 0 }]], properties: { value: 9 }, pageId: PAGE_A });
    expect(router.key({ key: 'Escape', ctrlOrMeta: false })).toBe(true);
    expect(log).toEqual(['cancel']);
    expect([store.ui.activeTool, store.ui.selectedMarkupIds]).toEqual([tool, selection]);
  });

  it('Escape during a region drag ends it: its release sets no region', () => {
    const { store, router } = withHandlers(false);
    store.ui.isAutoCountActive = true;
    const pt = (x: number, y: number) => ({ ...at(x), screen: { x, y } });
    router.down(pt(10, 10));
    router.move(pt(60, 40));
    expect(router.key({ key: 'Escape', ctrlOrMeta: false })).toBe(true);
    router.move(pt(90, 50));
    router.up(pt(90, 50));
    expect(store.ui.autoCountRegion).toBeNull();
    router.down(pt(10, 10));
    router.up(pt(90, 50));
    expect(store.ui.autoCountRegion).toEqual({ x: 20, y: 20, width: 160, height: 80 });
  });

  it('a pan takes the move and the release', () => {
    const { store, router, log } = withHandlers(false);
    router.down(at(50, 1));
    expect(router.move(at(60, 1))).toEqual({ x: 120, y: 0 });
    router.up(at(60, 1));
    expect(log).toEqual([]);
    expect(store.all()).toEqual([]);
  });
});
