import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { findLegendMarkup, newLegendMarkup } from '../legend';
import { findMarkup } from '../lookup';
import { normalizeCountMarkups } from '../normalizeCountMarkups';
import { buildToolDefaults } from '../toolDefaults';
import type { MarkupData, MarkupsByPage } from '../types';
import { markupPageKey } from '../types';

const p = (x: number, y: number) => ({ x, y });
const a = p(1, 1);
const b = p(2, 2);
const c = p(3, 3);

function project(markups: MarkupsByPage): Project {
  return {
    id: '6f1c2a3b-4d5e-4f60-8a1b-2c3d4e5f6a7b',
    name: 'p',
    pdfs: [],
    markups,
    pageMetadata: {},
    createdAt: '2026-12-01T08:00:00.000Z',
    updatedAt: '2026-12-01T08:00:00.000Z',
  };
}

const count = (id: string, paths: MarkupData['paths']): MarkupData => ({
  id, type: 'count', pageId: 'doc:0', paths, properties: { name: 'Outlets', count: 1 },
});

describe('normalizeCountMarkups', () => {
  it('joins the paths of a count in order and counts the points', () => {
    const before = project({ 'doc:0': [count('c1', [[a, b], [c]])], 'doc:1': [count('c2', [[a]])] });
    const after = normalizeCountMarkups(before, () => '2026-12-18T20:00:00.000Z');
    expect(after.markups['doc:0'][0].paths).toEqual([[a, b, c]]);
    expect(after.markups['doc:0'][0].properties).toEqual({ name: 'Outlets', count: 3 });
    expect(after.updatedAt).toBe('2026-12-18T20:00:00.000Z');
    expect(after.markups['doc:1']).toBe(before.markups['doc:1']);
    expect(before.markups['doc:0'][0].paths).toEqual([[a, b], [c]]);
  });

  it('gives back the same project when every count has one path', () => {
    const before = project({ 'doc:0': [count('c1', [[a, b, c]])], default: [{ ...count('l1', [[a, b], [c, a]]), type: 'linear' }] });
    expect(normalizeCountMarkups(before)).toBe(before);
  });
});

describe('finding markups', () => {
  const markups: MarkupsByPage = {
    'doc:0': [count('shared', [[a]]), count('only-0', [[a]])],
    'doc:1': [count('shared', [[b]]), count('only-1', [[b]])],
  };

  it.each([
    ['current page first', 'doc:1', 'shared', { pageId: 'doc:1', index: 0 }],
    ['then the first list holding it', 'doc:1', 'only-0', { pageId: 'doc:0', index: 1 }],
    ['no current page', null, 'only-1', { pageId: 'doc:1', index: 1 }],
    ['unknown id', 'doc:0', 'gone', null],
  ] as const)('%s', (_label, currentPageId, id, expected) => {
    expect(findMarkup(markups, currentPageId, id)).toEqual(expected);
  });

  it('an empty page id files under "default"', () => {
    expect([markupPageKey(''), markupPageKey(null), markupPageKey('doc:3')]).toEqual(['default', 'default', 'doc:3']);
  });
});

describe('legend markup', () => {
  it('is a 300 by 400 box at (50, 50) with the legend defaults, shown', () => {
    const legend = newLegendMarkup('L1', 'doc:0', buildToolDefaults('imperial').legend);
    expect(legend.paths).toEqual([[p(50, 50), p(350, 50), p(350, 450), p(50, 450)]]);
    expect(legend.properties).toEqual({
      title: 'Legend', showTitle: true, fontSize: 12, color: '#000000', backgroundColor: '#ffff00', alpha: 0.9, hidden: false,
    });
    expect(findLegendMarkup([count('c', [[a]]), legend])).toBe(legend);
  });

  it('fills colours the defaults lack', () => {
    expect(newLegendMarkup('L1', 'doc:0', { title: 'Key' }).properties).toEqual({
      title: 'Key', color: '#000000', backgroundColor: '#ffff00', alpha: 0.9, hidden: false,
    });
  });
});
