import { describe, expect, it } from 'vitest';
import { planAutoCountOverlay } from '../autoCountOverlay';
import { planCurrentDrawing } from '../currentDrawing';
import { labelBelongsTo } from '../labelKeys';
import { frameSearchHits, planSearchHighlights } from '../searchHighlights';
import { buildToolDefaults } from '../../markups/toolDefaults';

const defaults = buildToolDefaults('imperial');
const view = { viewScale: 2, pixelsPerFoot: 54 };
const pts = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }];

describe('shape in progress', () => {
  it.each([
    ['count draws nothing', 'count', pts, []],
    ['no points draw nothing', 'linear', [], []],
    ['area: fill, closed stroke, handles but on the pointer', 'area', pts, ['shell', 'polyline:closed', 'circle', 'circle']],
    ['area with two points: open stroke, no fill', 'area', pts.slice(0, 2), ['polyline:open', 'circle']],
    ['freehand: a stroke only', 'draw', pts, ['polyline:open']],
    ['linear: open stroke and handles', 'linear', pts, ['polyline:open', 'circle', 'circle']],
  ])('%s', (_, tool, points, kinds) => {
    const ops = planCurrentDrawing(points, tool, defaults, view);
    expect(ops.map((op) => (op.kind === 'polyline' ? `polyline:${op.closed ? 'closed' : 'open'}` : op.kind))).toEqual(kinds);
  });

  it('uses the tool colour and alpha fallbacks', () => {
    const [fill, stroke] = planCurrentDrawing(pts, 'area', defaults, view);
    expect(fill).toMatchObject({ fill: { color: 0x3b82f6, alpha: 0.3 } });
    expect(stroke).toMatchObject({ stroke: { color: 0x3b82f6, alpha: 0.3, width: 1.5 } });
    expect(planCurrentDrawing(pts, 'highlight', defaults, view)[0]).toMatchObject({ fill: { alpha: 0.5 } });
  });
});

describe('search highlights', () => {
  const hit = (x: number, y: number, w: number, h: number) => ({ ul: [x, y], ur: [x + w, y], lr: [x + w, y + h], ll: [x, y + h] }) as const;

  it('draws each quad filled and outlined 2/s', () => {
    const [op] = planSearchHighlights([hit(0, 0, 10, 5) as never], 4);
    expect(op).toMatchObject({ kind: 'polygon', fill: { color: 0xffff00, alpha: 0.35 }, stroke: { width: 0.5, color: 0xff8800, alpha: 0.9 } });
  });

  it.each([
    ['one word zooms at most 2.5', [hit(100, 100, 40, 10)], 2.5],
    ['hits far apart zoom out to fit', [hit(0, 0, 10, 10), hit(9990, 0, 10, 10)], 0.06],
    ['never below 0.1', [hit(0, 0, 10, 10), hit(99990, 0, 10, 10)], 0.1],
  ])('%s', (_, hits, scale) => {
    const v = frameSearchHits(hits as never, { width: 800, height: 600 });
    expect(v?.scale).toBeCloseTo(Math.max(0.1, Math.min(2.5, scale)), 6);
  });

  it('centres the hits on the screen', () => {
    const v = frameSearchHits([hit(100, 100, 40, 10) as never], { width: 800, height: 600 })!;
    expect([120 * v.scale + v.x, 105 * v.scale + v.y]).toEqual([400, 300]);
    expect(frameSearchHits([], { width: 800, height: 600 })).toBeNull();
  });
});

describe('auto-count overlay', () => {
  const candidate = (status: string, x: number, pageId = 'p') => ({ pageId, status, center: { x: x + 1, y: 1 }, bbox: { x, y: 0, width: 2, height: 2 } });

  it('maps the page candidates to the screen, at least 10 px, in their status colours', () => {
    const plan = planAutoCountOverlay(
      [candidate('accepted', 0), candidate('low', 100), candidate('rejected', 5000), candidate('accepted', 0, 'other')],
      'p',
      { scale: 2, x: 10, y: 20 },
      { width: 800, height: 600 },
    );
    expect([plan.candidates, plan.onScreen]).toEqual([3, 2]);
    const rects = plan.ops.filter((op) => op.kind === 'rect' && op.fill);
    expect(rects.map((op) => op.kind === 'rect' && [op.x, op.y, op.w, op.h, op.fill?.color])).toEqual([
      [10, 20, 10, 10, 0x10b981],
      [210, 20, 10, 10, 0xfacc15],
      [10010, 20, 10, 10, 0x64748b],
    ]);
    expect(plan.bounds).toEqual({ minX: 10, minY: 20, maxX: 10020, maxY: 30 });
  });
});

describe('label ownership', () => {
  const ids = new Set(['a-b', 'c']);
  it.each([
    ['a-b', true],
    ['a-b-0', true],
    ['a-b-edge-0-1', true],
    ['c-vars', true],
    ['cc-vars', false],
    ['a-0', false],
  ])('%s', (key, owned) => {
    expect(labelBelongsTo(key, ids)).toBe(owned);
  });
});
