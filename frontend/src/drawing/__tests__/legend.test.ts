import { describe, expect, it } from 'vitest';
import { buildLegendItems } from '../legendItems';
import { planLegend } from '../legendPlan';
import { planMarkup } from '../markupPlan';
import { NOT_SELECTED } from '../plan';
import type { MarkupData } from '../../markups/types';
import { ctx, markup, square } from './fixtures';

const page: MarkupData[] = [
  markup('area', [square(0, 0, 540)], { name: 'Slab', color: '#3b82f6', value: 540 * 540, unit: 'ft²' }, 'a'),
  markup('count', [[{ x: 0, y: 0 }, { x: 1, y: 1 }, { x: 2, y: 2 }]], { name: 'Outlets', color: '#10b981' }, 'c'),
  markup('linear', [[{ x: 0, y: 0 }, { x: 540, y: 0 }]], { value: 540, unit: 'm' }, 'l'),
  markup('area', [square(0, 0, 54)], { name: 'Shaft', value: -54 * 54, unit: 'ft²', deduction: true }, 'd'),
  markup('ruler', [[{ x: 0, y: 0 }, { x: 1, y: 0 }]], { name: 'R' }, 'r'),
  markup('count', [[{ x: 0, y: 0 }]], { name: 'Hidden', hidden: true }, 'h'),
  markup('legend', [square(0, 0, 300)], {}, 'g'),
];

describe('buildLegendItems', () => {
  it('lists the visible takeoff markups in order with their quantities', () => {
    expect(buildLegendItems(page, 54)).toEqual([
      { name: 'Slab', color: '#3b82f6', quantity: '100.00 ft²' },
      { name: 'Outlets', color: '#10b981', quantity: '3 Ct' },
      { name: 'Unnamed', color: '#000000', quantity: '3.05 m' },
      { name: 'Shaft', color: '#000000', quantity: '-1.00 ft² (Ded)' },
    ]);
  });

  it('takes a count from its properties when set, and quantities from the given function', () => {
    const items = buildLegendItems([markup('count', [[{ x: 0, y: 0 }]], { count: 7 }), markup('segment', [])], 1, () => 'Q');
    expect(items.map((i) => i.quantity)).toEqual(['7 Ct', 'Q']);
  });
});

describe('planLegend', () => {
  const items = buildLegendItems(page, 54);
  const legend = (top: number, height: number, properties = {}) =>
    markup('legend', [[{ x: 100, y: top }, { x: 400, y: top }, { x: 400, y: top + height }, { x: 100, y: top + height }]], properties, 'g');

  it('lays out the title, one row per item and both columns', () => {
    const plan = planLegend(legend(0, 400), NOT_SELECTED, ctx(), items);
    expect(plan.shownItems).toHaveLength(4);
    const [title, names, vals] = plan.labels;
    expect(title).toMatchObject({ key: 'g-title', text: 'Legend', x: 110, y: 10, bold: true, fontSize: 12, z: 1001 });
    // 10 + title height 13.8 + 8 = 31.8; rows start 9 higher
    expect(names).toMatchObject({ key: 'g-names', text: 'Slab\nOutlets\nUnnamed\nShaft', x: 128, lineHeight: 18, bold: false });
    expect(names.y).toBeCloseTo(22.8);
    expect(vals).toMatchObject({ key: 'g-vals', x: 390, anchor: { x: 1, y: 0 }, align: 'right', bold: true });
    const rules = plan.ops.filter((op) => op.kind === 'polyline');
    expect(rules).toHaveLength(3);
  });

  it('shows only the items that fit, wherever the box is', () => {
    const shown = (top: number) => planLegend(legend(top, 80), NOT_SELECTED, ctx(), items).shownItems.map((i) => i.name);
    expect(shown(0)).toEqual(['Slab', 'Outlets']);
    expect(shown(5000)).toEqual(['Slab', 'Outlets']);
  });

  it('needs four corners, and draws its items through planMarkup from the page', () => {
    expect(planLegend(markup('legend', [[{ x: 0, y: 0 }]]), NOT_SELECTED, ctx(), items).ops).toEqual([]);
    const plan = planMarkup(legend(0, 400, { showTitle: false }), NOT_SELECTED, ctx(), page);
    expect(plan.labels.map((l) => l.key)).toEqual(['g-names', 'g-vals']);
  });
});

describe('legend colours', () => {
  const box = markup('legend', [square(0, 0, 300)], { backgroundColor: 'white', alpha: 0.01 }, 'g');
  it.each([
    ['light, not selected', false, false, { border: 0x000000, text: 0x000000 }],
    ['dark, not selected', true, false, { border: 0xffffff, text: 0xffffff }],
    ['selected', false, true, { border: 0x2563eb, text: 0x000000 }],
  ])('%s', (_, dark, selected, want) => {
    const plan = planLegend(box, { selected, pointIndices: [], shapeIndices: [] }, ctx({ dark }), []);
    const background = plan.ops[0];
    expect(background).toMatchObject({ kind: 'rect', fill: { color: 0xffffff, alpha: 0.1 }, stroke: { color: want.border } });
    expect(plan.labels[0].color).toBe(want.text);
    expect(plan.ops.filter((op) => op.kind === 'rect')).toHaveLength(selected ? 9 : 1);
  });
});
