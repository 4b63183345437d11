import { describe, expect, it } from 'vitest';
import type { MarkupProperties } from '../../markups/types';
import { planMarkup } from '../markupPlan';
import { NOT_SELECTED } from '../plan';
import type { DrawOp, LabelPlan } from '../plan';
import { Z_AREA, Z_LEGEND, Z_LINE_LIKE } from '../zOrder';
import { ctx, markup, square } from './fixtures';

const SELECTED = { selected: true, pointIndices: [], shapeIndices: [] };
const shells = (ops: DrawOp[]) => ops.flatMap((op) => (op.kind === 'shell' ? [{ x: op.ring[0].x, holes: op.holes.map((h) => h[0].x) }] : []));
const label = (labels: LabelPlan[], key: string) => labels.find((l) => l.key === key);

describe('z order by type', () => {
  it.each([
    ['area', Z_AREA],
    ['linear', Z_LINE_LIKE],
    ['segment', Z_LINE_LIKE],
    ['ruler', Z_LINE_LIKE],
    ['count', Z_LINE_LIKE],
    ['note', Z_LINE_LIKE],
    ['draw', Z_LINE_LIKE],
    ['highlight', Z_LINE_LIKE],
    ['legend', Z_LEGEND],
  ] as const)('%s', (type, z) => {
    expect(planMarkup(markup(type, [square(0, 0, 100)]), NOT_SELECTED, ctx()).z).toBe(z);
  });
});

describe('areas', () => {
  it('keeps path 0 a shell even when holeIndices names it, and cuts path 2 out of it', () => {
    const m = markup('area', [square(0, 0, 100), square(500, 0, 100), square(10, 10, 20)], { holeIndices: [0, 2] });
    expect(shells(planMarkup(m, NOT_SELECTED, ctx()).ops)).toEqual([{ x: 0, holes: [10] }, { x: 500, holes: [] }]);
  });

  it('cuts a cut-out that starts on its shell\'s corner, as its quantity is subtracted', () => {
    const corner = [{ x: 100, y: 100 }, { x: 80, y: 100 }, { x: 80, y: 80 }, { x: 100, y: 80 }];
    const m = markup('area', [square(0, 0, 100), corner], { holeIndices: [1] });
    expect(shells(planMarkup(m, NOT_SELECTED, ctx()).ops)).toEqual([{ x: 0, holes: [100] }]);
  });

  it('places the area label at the centroid, or 15/s right and below the first point of a holed ring', () => {
    const plain = planMarkup(markup('area', [square(0, 0, 540)]), NOT_SELECTED, ctx({ viewScale: 3 }));
    expect(label(plain.labels, 'm1-0')).toMatchObject({ x: 270, y: 270, text: 'A = 100 sq ft', bold: true });
    const holed = planMarkup(markup('area', [square(0, 0, 540), square(100, 100, 54)], { holeIndices: [1] }), NOT_SELECTED, ctx({ viewScale: 3 }));
    expect(label(holed.labels, 'm1-0')).toMatchObject({ x: 5, y: 5, text: 'A = 100 sq ft' });
    expect(holed.labels.map((l) => l.key)).toEqual(['m1-0']);
  });

  it('writes width and height lines and variables, sized to the ring', () => {
    const m = markup('area', [square(0, 0, 540)], {
      showLabel: false,
      showBoundingBox: true,
      variables: [{ name: 'H', value: 8, unit: 'ft', showLabel: true }],
    });
    const l = label(planMarkup(m, NOT_SELECTED, ctx()).labels, 'm1-0');
    expect(l?.text).toBe(`W = 10' 0"\nH = 10' 0"\nH: 8 ft`);
    // 540 wide, 9 characters: c = 540*0.92/(9*0.44) = 125.45; 3 lines: l = 540*0.86/3.06 = 151.76; u = 148.04 -> 96
    expect(l?.fontSize).toBe(96);
    expect(l?.lineHeight).toBeCloseTo(107.52);
  });

  it('makes no area label when nothing asks for one', () => {
    expect(planMarkup(markup('area', [square(0, 0, 540)], { showLabel: false }), NOT_SELECTED, ctx()).labels).toEqual([]);
  });

  it('labels only edges of at least two inches, upright and outside the ring', () => {
    // at 54 units per foot two inches are 9 units: the 8-unit edge gets no label
    const ring = [{ x: 0, y: 0 }, { x: 540, y: 0 }, { x: 540, y: 8 }, { x: 0, y: 8 }];
    const labels = planMarkup(markup('area', [ring], { showLabel: false, showEdgeLengths: true }), NOT_SELECTED, ctx()).labels;
    expect(labels.map((l) => [l.key, l.text])).toEqual([
      ['m1-edge-0-0', `10' 0"`],
      ['m1-edge-0-2', `10' 0"`],
    ]);
    const [top, bottom] = labels;
    expect(top.y).toBeLessThan(0);
    expect(bottom.y).toBeGreaterThan(8);
    expect(bottom.rotation).toBeCloseTo(0);
  });

  it('gives a selected highlight box handles and a selected area vertex handles', () => {
    const rects = planMarkup(markup('highlight', [square(0, 0, 100)]), SELECTED, ctx()).ops.filter((op) => op.kind === 'rect');
    expect(rects).toHaveLength(8);
    const circles = planMarkup(markup('area', [square(0, 0, 100)]), SELECTED, ctx()).ops.filter((op) => op.kind === 'circle');
    expect(circles).toHaveLength(4);
  });
});

describe('counts', () => {
  const symbolWidth = (props: MarkupProperties, viewScale: number) => {
    const op = planMarkup(markup('count', [[{ x: 0, y: 0 }]], props), NOT_SELECTED, ctx({ viewScale })).ops[0];
    if (op.kind === 'ellipse') return op.rx * 2;
    if (op.kind === 'circle') return op.radius * 2;
    if (op.kind === 'rect') return op.w;
    return NaN;
  };

  it.each([
    ['custom 2 ft at 54 per foot', { useCustomSize: true, symbolWidth: 2, symbolHeight: 1 }, 1, 108],
    ['custom size held to symbolSize x 0.5 / s', { useCustomSize: true, symbolWidth: 0.01, symbolHeight: 1, scaleWithZoom: true }, 10, 1],
    ['radius symbolSize / s by default', {}, 10, 4],
    ['world-size radius without scaleWithZoom', { scaleWithZoom: false, symbolSize: 30 }, 10, 60],
    ['square of half-side r', { shape: 'square', symbolSize: 5 }, 1, 10],
  ] as [string, MarkupProperties, number, number][])('%s', (_, props, viewScale, width) => {
    expect(symbolWidth(props, viewScale)).toBeCloseTo(width, 9);
  });

  it('draws triangles with the apex up', () => {
    const [op] = planMarkup(markup('count', [[{ x: 0, y: 0 }]], { shape: 'triangle', symbolSize: 10 }), NOT_SELECTED, ctx()).ops;
    expect(op.kind === 'polygon' && op.points.map((p) => [Math.round(p.x * 100) / 100, Math.round(p.y * 100) / 100])).toEqual([
      [0, -11.55],
      [10, 8.66],
      [-10, 8.66],
    ]);
  });

  it('outlines the selected points only and puts the variables 18/s above the mean', () => {
    const m = markup('count', [[{ x: 0, y: 0 }, { x: 20, y: 40 }]], { variables: [{ name: 'n', value: 2, showLabel: true }] });
    const plan = planMarkup(m, { selected: true, pointIndices: [1], shapeIndices: [] }, ctx({ viewScale: 2, dark: true }));
    const outlined = plan.ops.filter((op) => op.kind === 'circle' && op.stroke);
    expect(outlined).toMatchObject([{ center: { x: 20, y: 40 }, stroke: { width: 1, color: 0xffffff } }]);
    expect(plan.labels).toMatchObject([{ key: 'm1-vars', text: 'n: 2', x: 10, y: 11, fontSize: 6, color: 0xffffff }]);
  });
});

describe('lines, rulers and notes', () => {
  it('puts the length label above a horizontal run', () => {
    const m = markup('linear', [[{ x: 0, y: 100 }, { x: 540, y: 100 }]], { showLengthLabel: true });
    const [l] = planMarkup(m, NOT_SELECTED, ctx()).labels;
    expect(l).toMatchObject({ key: 'm1-len-0', text: `L = 10' 0"`, x: 270 });
    expect(l.y).toBeLessThan(100);
  });

  it('measures a ruler from its first to its last point, in a badge that keeps its screen size', () => {
    const m = markup('ruler', [[{ x: 0, y: 0 }, { x: 300, y: 400 }]]);
    const plan = planMarkup(m, SELECTED, ctx({ viewScale: 4, pixelsPerFoot: 50, system: 'metric', dark: true }));
    expect(plan.labels).toMatchObject([{ key: 'm1-ruler', text: '3.05 m', x: 150, y: 200, fontSize: 6, color: 0xffffff }]);
    expect(plan.ops.find((op) => op.kind === 'rect')).toMatchObject({ radius: 2, fill: { color: 0x1f2937, alpha: 0.85 }, stroke: { color: 0x2563eb, alpha: 0.9 } });
  });

  it('draws the note arrowhead at the tip and the text past the anchor', () => {
    const m = markup('note', [[{ x: 0, y: 0 }, { x: 100, y: 0 }]], { text: 'Check', fontSize: 14 });
    const plan = planMarkup(m, NOT_SELECTED, ctx({ viewScale: 1 }));
    const heads = plan.ops.filter((op) => op.kind === 'polyline' && op.points[0].x === 0 && op.points.length === 2 && op.points[1].x < 100);
    expect(heads).toHaveLength(2);
    expect(plan.labels).toMatchObject([{ key: 'm1-note-0', text: 'Check', x: 115, y: 0, fontSize: 14, anchor: { x: 0, y: 0.5 }, align: 'left' }]);
  });

  it('gives freehand no handles', () => {
    const plan = planMarkup(markup('draw', [[{ x: 0, y: 0 }, { x: 1, y: 1 }]]), SELECTED, ctx());
    expect(plan.ops.filter((op) => op.kind === 'circle')).toEqual([]);
  });
});

describe('hidden markups', () => {
  it('show nothing and no labels', () => {
    const plan = planMarkup(markup('area', [square(0, 0, 540)], { hidden: true }), SELECTED, ctx());
    expect(plan).toMatchObject({ visible: false, ops: [], labels: [] });
  });
});
