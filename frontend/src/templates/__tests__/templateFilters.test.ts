import { describe, expect, it } from 'vitest';
import { availableText, filterTemplates, templateCategories } from '../templateFilters';
import type { Template } from '../types';

const t = (id: string, toolType: string, category: string | undefined, name: string, description?: string, markupName?: string): Template => ({
  id,
  name,
  description,
  toolType,
  category,
  properties: markupName ? { name: markupName } : {},
});

const LIST = [
  t('a', 'area', 'Flooring', 'Oak Floor', 'Wide planks'),
  t('b', 'linear', 'Trim', 'Baseboard', undefined, 'Base trim'),
  t('c', 'area', undefined, 'Slab'),
  t('d', 'area', 'Flooring', 'Tile'),
  t('e', 'count', 'electrical', 'Outlets'),
];

describe('template filters', () => {
  it('counts categories, a missing one as "General", sorted by code unit', () => {
    expect(templateCategories(LIST)).toEqual([
      { name: 'All', count: 5 },
      { name: 'Flooring', count: 2 },
      { name: 'General', count: 1 },
      { name: 'Trim', count: 1 },
      { name: 'electrical', count: 1 },
    ]);
  });

  it.each([
    ['All', null, '', ['a', 'b', 'c', 'd', 'e']],
    ['Flooring', null, '', ['a', 'd']],
    ['General', null, '', ['c']],
    ['All', { type: 'selection', toolType: 'area' }, '', ['a', 'c', 'd']],
    ['All', null, 'PLANK', ['a']],
    ['All', null, 'trim', ['b']],
    ['Trim', { type: 'selection', toolType: 'area' }, '', []],
  ] as const)('category %s, mode %o, search %s', (category, mode, search, ids) => {
    expect(filterTemplates(LIST, category, mode, search).map((x) => x.id)).toEqual(ids);
  });

  it('words the count', () => {
    expect(availableText(1, false)).toBe('1 template available');
    expect(availableText(3, true)).toBe('3 compatible templates available');
    expect(availableText(0, false)).toBe('0 templates available');
  });
});
