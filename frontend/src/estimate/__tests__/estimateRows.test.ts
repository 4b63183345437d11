import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { MarkupData, MarkupProperties, MarkupType } from '../../markups/types';
import type { Project } from '../../project/types';
import { computeEstimateRows, EstimateRowCache, estimateTaxPercent, type EstimateInputs } from '../estimateRows';
import { markupQuantityText } from '../measuredQuantity';
import { formatLocaleNumber, formatMoney } from '../numberText';

const library = JSON.parse(readFileSync(new URL('../../../public/example_templates.json', import.meta.url), 'utf8'));
const libraryTemplate = (id: string) => library.templates.find((t: { id: string }) => t.id === id).properties as MarkupProperties;

const square = [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]];

function markup(id: string, type: MarkupType, pageId: string, properties: MarkupProperties): MarkupData {
  return { id, type, pageId, paths: square, properties };
}

/** An area of so many square feet at the given scale. */
const areaValue = (squareFeet: number, ppf: number) => squareFeet * ppf * ppf;

function project(markups: Record<string, MarkupData[]>, includeTax = false): Project {
  return {
    id: 'p',
    name: 'Job',
    pdfs: [],
    markups,
    pageMetadata: {},
    createdAt: '',
    updatedAt: '',
    jobInfo: includeTax ? ({ includeTax: true } as Project['jobInfo']) : undefined,
  };
}

const SCALES: Record<string, number> = { 'd:0': 54, 'd:1': 27 };
const inputs = (p: Project, taxPercent = 0): EstimateInputs => ({ project: p, pixelsPerFoot: (id) => SCALES[id] ?? 1, taxPercent });

describe('estimate rows', () => {
  it('sums a group over pages of different scales and prices it from the member whose id is the key', () => {
    const rows = computeEstimateRows(
      inputs(
        project({
          'd:0': [markup('a1', 'area', 'd:0', { value: areaValue(100, 54), unit: 'ft²', recordingGroupId: 'a2', name: 'Other', unitCost: 99 })],
          'd:1': [
            markup('a2', 'area', 'd:1', { value: areaValue(50, 27), unit: 'ft²', recordingGroupId: 'a2', name: 'Slab', unitCost: 2, color: '#123456' }),
            markup('n', 'note', 'd:1', { text: 'skip' }),
          ],
        }),
      ),
    );
    expect(rows).toHaveLength(1);
    const [row] = rows;
    expect(row.quantity).toBeCloseTo(150, 10);
    expect(row).toMatchObject({ id: 'a2', markupIds: ['a1', 'a2'], pageIds: ['d:0', 'd:1'], name: 'Slab', unit: 'ft²', unitPrice: 2, color: '#123456' });
    expect(row.grandTotal).toBeCloseTo(300, 10);
    expect(row.quantityDisplay).toBe('150 ft²');
  });

  it('subtracts deductions and marks the item only when its leader is one', () => {
    const p = project({
      'd:0': [
        markup('floor', 'area', 'd:0', { value: areaValue(300, 54), unit: 'ft²', recordingGroupId: 'floor' }),
        markup('hole', 'area', 'd:0', { value: areaValue(100, 54), unit: 'ft²', recordingGroupId: 'floor', deduction: true }),
        markup('ded', 'area', 'd:0', { value: areaValue(100, 54), unit: 'ft²', deduction: true }),
      ],
    });
    const [floor, ded] = computeEstimateRows(inputs(p));
    expect(floor.quantity).toBeCloseTo(200, 10);
    expect(floor.quantityDisplay).toBe('200 ft²');
    expect(ded.quantity).toBeCloseTo(-100, 10);
    expect(ded.quantityDisplay).toBe('-100 ft² (Ded)');
  });

  it('shows a small deduction that rounds to zero without a minus', () => {
    const p = project({
      'd:0': [
        // roundup(-10 / 32) is -0; -0.3 ft² at a cent is -0.003 dollars.
        markup('boxes', 'area', 'd:0', { value: areaValue(10, 54), unit: 'ft²', deduction: true, formula: 'roundup(qty / 32)' }),
        markup('sliver', 'area', 'd:0', { value: areaValue(0.3, 54), unit: 'ft²', deduction: true, unitCost: 0.01 }),
      ],
    });
    const [boxes, sliver] = computeEstimateRows(inputs(p));
    expect(boxes.quantityDisplay).toBe('0 ft² (Ded)');
    expect(formatMoney(sliver.grandTotal)).toBe('$0.00');
  });

  it('adds waste, mark-up, sub-items and tax to the item', () => {
    const props: MarkupProperties = {
      value: 20 * 12,
      unit: 'ft',
      unitCost: 10,
      wastePercent: 10,
      markupPercent: 5,
      subItems: [{ name: 'Clips', quantityFormula: '3', unit: 'ea', unitPrice: 4 }],
    };
    const p = project({ 'd:2': [markup('run', 'linear', 'd:2', { ...props })] }, true);
    const [row] = computeEstimateRows({ ...inputs(p, estimateTaxPercent(p, { taxPercent: 5 })), pixelsPerFoot: () => 12 });
    expect(row.quantity).toBe(20);
    expect(row.wasteAmount).toBeCloseTo(20, 10);
    expect(row.markupAmount).toBeCloseTo(10, 10);
    expect(row.itemTotal).toBeCloseTo(230, 10);
    expect(row.subItems).toEqual([{ name: 'Clips', quantity: 3, unit: 'ea', unitPrice: 4, total: 12 }]);
    expect(row.grandTotal).toBeCloseTo(242, 10);
    expect(row.taxAmount).toBeCloseTo(12.1, 10);
    expect(row.grandTotalWithTax).toBeCloseTo(254.1, 10);
    expect(estimateTaxPercent({ ...p, jobInfo: undefined }, { taxPercent: 5 })).toBe(0);
    expect(estimateTaxPercent(p, { taxPercent: 'x' })).toBe(0);
  });

  it('lets a sub-item see earlier sub-items by name and normalised name, never later ones', () => {
    const p = project({
      'd:0': [
        markup('f', 'area', 'd:0', {
          value: areaValue(45, 54),
          unit: 'ft²',
          subItems: [
            { name: 'Later Seen Early', quantityFormula: '[Trim_Pieces] + 1', unit: '', unitPrice: 0 },
            { name: 'Flooring Boxes', quantityFormula: 'roundup(qty / 20)', unit: 'box', unitPrice: 1 },
            { name: 'Glue', quantityFormula: '[Flooring_Boxes] * 2', unit: 'tube', unitPrice: 1 },
            { name: 'Trim Pieces', quantityFormula: '[Flooring Boxes] + [Glue]', unit: 'pc', unitPrice: 1 },
            { name: 'Broken', quantityFormula: 'qty >', unit: '', unitPrice: 9 },
            'not a sub-item',
          ],
        }),
      ],
    });
    const [row] = computeEstimateRows(inputs(p));
    expect(row.subItems.map((s) => s.quantity)).toEqual([1, 3, 6, 9, 0]);
    expect(row.subItemsTotal).toBe(18);
  });

  it.each([
    // 320 ft²: 12 sheets from roundup(320 × 1.12 / 32); screws from the 12 sheets.
    [320, 12, 15, [12, 3, 1, 4, 1], [191.88, 28.47, 7.99, 75.96, 4.25], 308.55, 323.55],
    // 10' × 20': 200 × 1.12 / 32 is 7 sheets exactly, though binary arithmetic lands a hair above 7.
    [200, 7, 8.75, [7, 2, 1, 2, 1], [111.93, 18.98, 7.99, 37.98, 4.25], 181.13, 189.88],
  ])('prices %s ft² with the library drywall template', (squareFeet, quantity, base, quantities, totals, subTotal, grand) => {
    const p = project({ 'd:0': [markup('w', 'area', 'd:0', { ...libraryTemplate('tpl-area-drywall-001'), value: areaValue(squareFeet, 54) })] });
    const [row] = computeEstimateRows(inputs(p));
    expect(row.quantity).toBe(quantity);
    expect(row.quantityDisplay).toBe(`${quantity} ft²`);
    expect(row.itemTotal).toBeCloseTo(base, 10);
    expect(row.subItems.map((s) => s.quantity)).toEqual(quantities);
    row.subItems.forEach((s, i) => expect(s.total).toBeCloseTo(totals[i], 10));
    expect(row.subItemsTotal).toBeCloseTo(subTotal, 10);
    expect(row.grandTotal).toBeCloseTo(grand, 10);
    expect(row.unitPrice).toBe(1.25);
    expect(row.group).toBe('Drywall & Carpentry');
  });

  it('prices an infinite quantity as nothing, in the item and in its sub-items', () => {
    const base: MarkupProperties = { value: areaValue(10, 54), unit: 'ft²', formula: 'qty / 0', subItems: [{ name: 'S', quantityFormula: 'qty / 0', unit: '', unitPrice: 3 }] };
    const [free, priced] = computeEstimateRows(
      inputs(project({ 'd:0': [markup('a', 'area', 'd:0', { ...base }), markup('b', 'area', 'd:0', { ...base, unitCost: 5 })] })),
    );
    expect(free.quantity).toBe(Infinity);
    expect(free.subItems[0]).toMatchObject({ quantity: Infinity, total: 0 });
    expect([free.itemTotal, free.grandTotal, free.unitPrice]).toEqual([0, 0, 0]);
    expect([priced.itemTotal, priced.unitPrice]).toEqual([0, 5]);
  });

  it('falls back to the total over the quantity for the unit price, shows counts in "ea" and blank groups as "Ungrouped"', () => {
    const [row, counted] = computeEstimateRows(
      inputs(
        project({
          'd:0': [
            markup('a', 'area', 'd:0', { value: areaValue(10, 54), unit: 'ft²', group: '  ', subItems: [{ name: 'S', quantityFormula: '4', unitPrice: 5 }] }),
            markup('c', 'count', 'd:0', { count: 3, unit: 'box', recordingGroupId: 'k', group: ' Electrical ' }),
            markup('c2', 'count', 'd:0', { count: 2, recordingGroupId: 'k' }),
            markup('l', 'legend', 'd:0', {}),
          ],
        }),
      ),
    );
    expect(row.unitPrice).toBe(2);
    expect(row.group).toBe('Ungrouped');
    expect(counted).toMatchObject({ quantity: 5, unit: 'ea', quantityDisplay: '5 ea', group: 'Electrical', name: 'count', unitPrice: 0 });
  });
});

describe('estimate row cache', () => {
  it('recomputes only the edited item and the items of a rescaled page, and agrees with a full recompute', () => {
    const markups: Record<string, MarkupData[]> = {
      'd:0': [markup('a', 'area', 'd:0', { value: areaValue(10, 54), unit: 'ft²', unitCost: 1 }), markup('b', 'linear', 'd:0', { value: 540, unit: 'ft', unitCost: 2 })],
      'd:1': [markup('c', 'count', 'd:1', { count: 4, unitCost: 3 })],
    };
    const cache = new EstimateRowCache();
    const scales: Record<string, number> = { 'd:0': 54, 'd:1': 27 };
    const at = (p: Project): EstimateInputs => ({ project: p, pixelsPerFoot: (id) => scales[id], taxPercent: 0 });
    const first = cache.rows(at(project(markups)));
    const edited = { ...markups, 'd:0': [markups['d:0'][0], { ...markups['d:0'][1], properties: { ...markups['d:0'][1].properties, value: 1080 } }] };
    const second = cache.rows(at(project(edited)));
    expect(second[0]).toBe(first[0]);
    expect(second[1]).not.toBe(first[1]);
    expect(second[1].quantity).toBe(20);
    expect(second[2]).toBe(first[2]);
    expect(second).toEqual(computeEstimateRows(at(project(edited))));
    scales['d:0'] = 108;
    const third = cache.rows(at(project(edited)));
    expect(third[0].quantity).toBeCloseTo(2.5, 10);
    expect(third[2]).toBe(second[2]);
    const taxed = cache.rows({ ...at(project(edited)), taxPercent: 10 });
    expect(taxed[2].taxAmount).toBeCloseTo(1.2, 10);
  });
  it('patches an edit into the right item when items interleave on a page, and regroups after adds, moves and regrouping', () => {
    const area = (id: string, sf: number, group?: string) => markup(id, 'area', 'd:0', { value: areaValue(sf, 54), unit: 'ft²', unitCost: 1, recordingGroupId: group });
    const steps: MarkupData[][] = [
      [area('a', 10, 'a'), markup('n', 'note', 'd:0', {}), area('b', 20), area('c', 30, 'a')],
      [area('a', 10, 'a'), markup('n', 'note', 'd:0', {}), area('b', 20), area('c', 35, 'a')],
      [area('a', 10, 'a'), markup('n', 'note', 'd:0', { text: 'x' }), area('b', 21), area('c', 35, 'a')],
      [area('a', 10, 'a'), area('b', 21), area('c', 35, 'a'), area('d', 5, 'a')],
      [area('a', 10, 'a'), area('b', 21, 'a'), area('c', 35, 'a'), area('d', 5, 'a')],
      [area('d', 5, 'a'), area('a', 10, 'a'), area('b', 21, 'a'), area('c', 35)],
    ];
    const cache = new EstimateRowCache();
    let previous = steps[0];
    for (const list of steps) {
      // Unchanged records keep their identity, as the store's edits leave them.
      const kept = list.map((m) => previous.find((p) => JSON.stringify(p) === JSON.stringify(m)) ?? m);
      const at: EstimateInputs = { project: project({ 'd:0': kept, 'd:1': [] }), pixelsPerFoot: () => 54, taxPercent: 0 };
      expect(cache.rows(at)).toEqual(computeEstimateRows(at));
      previous = kept;
    }
  });
});

describe('markupQuantityText', () => {
  it.each([
    ['count without a formula', markup('c', 'count', 'd', { count: 12, unit: 'ea' }), '12 count'],
    ['count with a formula', markup('c', 'count', 'd', { count: 12, unit: 'ea', formula: 'qty * 2' }), '24.00 ea'],
    ['count with a failing formula', markup('c', 'count', 'd', { count: 12, unit: 'ea', formula: 'nope' }), '12.00 ea'],
    ['a very short run', markup('l', 'linear', 'd', { value: 0.004 * 54, unit: 'ft' }), '0.0040 ft'],
    ['nothing measured', markup('l', 'segment', 'd', { unit: 'm' }), '0 m'],
    ['a deduction keeps its sign', markup('a', 'area', 'd', { value: areaValue(100, 54), unit: 'ft²', deduction: true }), '100.00 ft² (Ded)'],
    ['an area in square metres', markup('a', 'area', 'd', { value: areaValue(100, 54), unit: 'm²' }), '9.29 m²'],
    ['a formula over variables', markup('a', 'area', 'd', { value: areaValue(100, 54), unit: 'ft²', formula: 'qty * [h]', variables: [{ name: 'h', value: '3' }] }), '300.00 ft²'],
    ['a note', markup('n', 'note', 'd', { text: 'Check' }), 'Check'],
    ['a drawing', markup('d', 'draw', 'd', {}), '-'],
  ])('%s', (_, m, text) => {
    expect(markupQuantityText(m, 54)).toBe(text);
  });
});

describe('figures as shown', () => {
  it.each([
    [-0, '0', '$0.00'],
    [-0.001, '0', '$0.00'],
    [-1.5, '-1.5', '$-1.50'],
    [1234.567, '1,234.57', '$1,234.57'],
  ])('%s shows as %s and %s', (value, number, money) => {
    expect(formatLocaleNumber(value)).toBe(number);
    expect(formatMoney(value)).toBe(money);
  });
});
