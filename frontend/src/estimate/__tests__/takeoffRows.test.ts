import { describe, expect, it } from 'vitest';
import type { MarkupData, MarkupProperties, MarkupType } from '../../markups/types';
import { takeoffRows, type TakeoffRowCacheEntry } from '../takeoffRows';

const path = [[{ x: 0, y: 0 }, { x: 10, y: 0 }]];
const m = (id: string, type: MarkupType, properties: MarkupProperties, extra: Partial<MarkupData> = {}): MarkupData => ({
  id,
  type,
  pageId: 'd:0',
  paths: path,
  properties,
  ...extra,
});

describe('takeoff rows', () => {
  it('keeps the page\'s priced markups with a path and prices each by its own formula', () => {
    const rows = takeoffRows(
      [
        m('a', 'area', { value: 54 * 54 * 200, unit: 'ft²', formula: 'qty * 1.5', unitCost: 2, group: 'Slab', name: 'Slab A', color: '#111111' }),
        m('c', 'count', { count: 12, unitCost: 3, hidden: true }),
        m('r', 'linear', { value: 540, unit: 'ft', formula: 'qty / 0', unitCost: 4 }),
        m('d', 'area', { value: 54 * 54 * 50, unit: 'ft²', deduction: true, unitCost: 2 }),
        m('n', 'note', { text: 'x' }),
        m('h', 'highlight', {}),
        m('ruler', 'ruler', { value: 10 }),
        m('empty', 'area', { value: 5 }, { paths: [[]] }),
        m('other', 'area', { value: 5 }, { pageId: 'd:1' }),
        m('nopage', 'segment', { value: 54, unit: 'ft' }, { pageId: '' }),
      ],
      'd:0',
      54,
    );
    expect(rows.map((r) => r.id)).toEqual(['a', 'c', 'r', 'd', 'nopage']);
    const [a, c, r, d, s] = rows;
    expect(a).toMatchObject({ quantityDisplay: '300.00 ft²', quantityValue: 200, formulaDisplay: '300', formulaValue: 300, totalCost: 600, group: 'Slab', name: 'Slab A', color: '#111111', isHidden: false });
    expect(c).toMatchObject({ quantityDisplay: '12 count', formulaDisplay: '-', totalCost: 36, group: 'Ungrouped', name: 'count', color: '#000', isHidden: true });
    expect(r).toMatchObject({ formulaValue: Infinity, totalCost: 0 });
    expect(d).toMatchObject({ quantityDisplay: '50.00 ft² (Ded)', quantityValue: -50, totalCost: -100 });
    expect(s.quantityDisplay).toBe('1.00 ft');
  });

  it('keeps the row of an unchanged markup and makes it again after an edit or a new scale', () => {
    const cache = new WeakMap<MarkupData, TakeoffRowCacheEntry>();
    const a = m('a', 'linear', { value: 540, unit: 'ft' });
    const b = m('b', 'linear', { value: 1080, unit: 'ft' });
    const first = takeoffRows([a, b], 'd:0', 54, cache);
    const edited = { ...b, properties: { ...b.properties, value: 270 } };
    const second = takeoffRows([a, edited], 'd:0', 54, cache);
    expect(second[0]).toBe(first[0]);
    expect(second[1].quantityDisplay).toBe('5.00 ft');
    const rescaled = takeoffRows([a, edited], 'd:0', 27, cache);
    expect(rescaled[0]).not.toBe(first[0]);
    expect(rescaled[0].quantityDisplay).toBe('20.00 ft');
  });
});
