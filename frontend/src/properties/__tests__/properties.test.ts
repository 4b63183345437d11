import { describe, expect, it, vi } from 'vitest';
import { buildToolDefaults } from '../../markups/toolDefaults';
import type { MarkupData } from '../../markups/types';
import type { Project } from '../../project/types';
import { alphaPercent, previewFormula, shownInteger, symbolFeetFromEntry, thicknessFeetFromEntry, thicknessShown, withChip } from '../panelValues';
import { currentQuantity, panelTarget, writeProperties } from '../propertyAccess';
import { renamedVariablePatch } from '../variableEdits';
import { panelSubItems } from '../SubItemList';
import { panelVariables } from '../VariableList';
import { subItemsOf, variablesOf } from '../../estimate/readProperties';

const markup = (id: string, pageId: string, color: string): MarkupData => ({ id, type: 'area', pageId, paths: [], properties: { color, value: 54 * 54 * 10, unit: 'ft²' } });

function state(selected: string[], activeTool: 'select' | 'area' | 'linear' = 'area') {
  const project = {
    markups: { 'd:0': [markup('a', 'd:0', '#111111'), markup('b', 'd:0', '#222222')], 'd:1': [markup('c', 'd:1', '#333333')] },
  } as unknown as Project;
  return { currentProject: project, currentPageId: 'd:0', selectedMarkupIds: selected, activeTool, toolDefaults: buildToolDefaults('imperial') };
}

describe('what the panel edits', () => {
  it('reads the first selected markup on the page and writes every selected one', () => {
    const target = panelTarget(state(['b', 'a', 'c']))!;
    expect(target.properties.color).toBe('#222222');
    const store = { updateMarkup: vi.fn(), updateToolDefault: vi.fn() };
    writeProperties(store, target, { color: '#ef4444' });
    expect(store.updateMarkup.mock.calls).toEqual([
      ['b', { properties: { color: '#ef4444' } }],
      ['a', { properties: { color: '#ef4444' } }],
      ['c', { properties: { color: '#ef4444' } }],
    ]);
    expect(store.updateToolDefault).not.toHaveBeenCalled();
  });

  it('reads the active tool\'s defaults when the first selected markup is on another page, and still writes the selection', () => {
    const target = panelTarget(state(['c', 'a'], 'linear'))!;
    expect(target.type).toBe('area');
    expect(target.properties.name).toBe('Linear measurement');
    expect(target.markup).toBeNull();
    const store = { updateMarkup: vi.fn(), updateToolDefault: vi.fn() };
    writeProperties(store, target, { unitCost: 2 });
    expect(store.updateMarkup).toHaveBeenCalledTimes(2);
  });

  it('edits the tool defaults without a selection, and nothing under the select tool', () => {
    expect(panelTarget(state([], 'select'))).toBeNull();
    const target = panelTarget(state([], 'area'))!;
    const store = { updateMarkup: vi.fn(), updateToolDefault: vi.fn() };
    writeProperties(store, target, { group: 'Walls' });
    expect(store.updateToolDefault).toHaveBeenCalledWith('area', { group: 'Walls' });
    expect(currentQuantity('area', target.properties, 54)).toBe(0);
  });

  it('passes over selected ids of markups that are gone (an undone add stays selected): edits reach the others, or the tool defaults', () => {
    const store = { updateMarkup: vi.fn(), updateToolDefault: vi.fn() };
    const withLive = panelTarget(state(['gone', 'b']))!;
    expect(withLive.properties.color).toBe('#222222');
    writeProperties(store, withLive, { unitCost: 3 });
    expect(store.updateMarkup.mock.calls).toEqual([['b', { properties: { unitCost: 3 } }]]);
    const onlyGone = panelTarget(state(['gone'], 'area'))!;
    writeProperties(store, onlyGone, { unitCost: 7.5 });
    expect(store.updateToolDefault).toHaveBeenCalledWith('area', { unitCost: 7.5 });
    expect(panelTarget(state(['gone'], 'select'))).toBeNull();
  });

  it.each([
    ['area', { value: -54 * 54 * 10, unit: 'ft²' }, 10],
    ['area', { value: 54 * 54 * 10, unit: 'm²' }, 10 * 0.3048 * 0.3048],
    ['linear', { value: 540, unit: 'ft' }, 10],
    ['segment', { value: 540, unit: 'in' }, 120],
    ['count', { count: 7 }, 7],
    ['note', { value: 5 }, 0],
  ])('the current quantity of %s %o is %s', (type, properties, qty) => {
    expect(currentQuantity(type, properties, 54)).toBeCloseTo(qty, 10);
  });
});

describe('panel values', () => {
  it('previews a formula with qty and the variables, a variable without a value counting as 10', () => {
    expect(previewFormula('', [], 5)).toEqual({ state: 'empty', result: null });
    expect(previewFormula('qty * [depth]', [{ name: 'depth' }], 3)).toEqual({ state: 'valid', result: 30 });
    expect(previewFormula('Qty + [h]', [{ name: 'h', value: 2 }], 0)).toEqual({ state: 'valid', result: 2 });
    expect(previewFormula('qty >', [], 1)).toEqual({ state: 'invalid', result: null });
    // A variable named like the quantity does not stand for it, here no more than in the estimate.
    expect(previewFormula('qty + Qty', [{ name: 'qty', value: 5 }, { name: 'Qty', value: 7 }], 3)).toEqual({ state: 'valid', result: 6 });
    expect(withChip('', 'qty')).toBe('qty');
    expect(withChip('qty *', '[h]')).toBe('qty * [h]');
  });

  it.each([
    ['0', false, 0.01],
    ['0.1', true, 0.1 / 0.3048],
    ['2', false, 2],
    ['', false, 0.5],
    ['abc', true, 0.5],
  ])('a real-world thickness entry %s (metric %s) stores %s ft', (entry, metric, feet) => {
    expect(thicknessFeetFromEntry(entry, metric)).toBeCloseTo(feet, 12);
  });

  it('shows stored values within their ranges', () => {
    expect(shownInteger(50, 22, 8, 36)).toBe(36);
    expect(shownInteger('x', 22, 8, 36)).toBe(22);
    expect(alphaPercent(1.7, 0.4)).toBe(100);
    expect(alphaPercent('x', 0.4)).toBe(40);
    expect(alphaPercent(0.335, 0.4)).toBe(34);
    expect(thicknessShown(0.5, true)).toBe('0.152');
    expect(thicknessShown(0.5, false)).toBe('0.50');
    expect(symbolFeetFromEntry('0.3048', true)).toBeCloseTo(1, 12);
    expect(symbolFeetFromEntry('nope', false)).toBe(0);
  });
});

describe('renaming a variable', () => {
  it('rewrites its references in the main formula and the sub-items, and nothing else', () => {
    const p = {
      formula: 'qty * (1 + [waste_factor] / 100) + [waste_factor]',
      subItems: [{ id: 's1', quantityFormula: 'roundup(qty * [waste_factor])' }, { id: 's2', quantityFormula: '[waste_factor2]' }, 'junk'],
    };
    const variables = [{ id: 'v', name: 'waste_pct', value: 10 }];
    expect(renamedVariablePatch(p, variables, 'waste_factor', 'waste_pct')).toEqual({
      variables,
      formula: 'qty * (1 + [waste_pct] / 100) + [waste_pct]',
      subItems: [{ id: 's1', quantityFormula: 'roundup(qty * [waste_pct])' }, { id: 's2', quantityFormula: '[waste_factor2]' }, 'junk'],
    });
    expect(renamedVariablePatch(p, variables, 'same', 'same')).toEqual({ variables });
  });
});

describe('the lists the panel shows', () => {
  it('lists every variable and sub-item the estimate prices, ids or not, and keeps stored ids', () => {
    const p = {
      variables: [{ name: 'height', value: 8 }, { id: 'v2', name: 'depth', value: 0.5 }, { id: 'v3', value: 1 }, 'junk'],
      subItems: [{ name: 'Studs', quantityFormula: 'qty / 1.33', unit: 'ea', unitPrice: 3.5 }, { id: 's2', name: 'Board', quantityFormula: 'qty', unit: 'ft²', unitPrice: 1 }, 7],
    };
    expect(panelVariables(p).map((v) => [v.id, v.name])).toEqual([['var-1', 'height'], ['v2', 'depth']]);
    expect(panelVariables(p).map((v) => v.name)).toEqual(variablesOf(p).map((v) => v.name));
    expect(panelSubItems(p).map((s) => [s.id, s.name])).toEqual([['sub-1', 'Studs'], ['s2', 'Board']]);
    expect(panelSubItems(p).map((s) => s.name)).toEqual(subItemsOf(p).map((s) => s.name));
  });
});
