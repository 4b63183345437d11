import { describe, expect, it } from 'vitest';
import { exportPageIndices, NO_VALID_PAGES, parsePageRange } from '../pageRange';

describe('parsePageRange on a 10-page PDF', () => {
  it.each([
    ['1-3, 5', [0, 1, 2, 4]],
    ['5-3', []],
    ['3, 3', [2, 2]],
    ['0, 11', []],
    ['2-4-9', [1, 2, 3]],
    [' 3 ', [2]],
    ['a-5', []],
    ['8-12', [7, 8, 9]],
    ['5, 1-2', [4, 0, 1]],
    ['', []],
    [',,', []],
    ['-3', []],
    ['0-2', [0, 1]],
  ])('%j gives %j', (text, expected) => {
    expect(parsePageRange(text, 10)).toEqual(expected);
  });

  it('answers a span of a billion pages with only the pages that exist', () => {
    expect(parsePageRange('1-999999999', 10)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(parsePageRange('999999990-999999999', 10)).toEqual([]);
  });
});

describe('exportPageIndices', () => {
  it.each([
    ['current', '', 4, 10, { ok: true, indices: [4] }],
    ['all', 'ignored', 0, 3, { ok: true, indices: [0, 1, 2] }],
    ['custom', '2, 9', 0, 5, { ok: true, indices: [1] }],
    ['custom', '5-3', 0, 10, { ok: false, error: NO_VALID_PAGES }],
    ['custom', '0, 11', 0, 10, { ok: false, error: NO_VALID_PAGES }],
    ['all', '', 0, 0, { ok: false, error: NO_VALID_PAGES }],
    ['current', '', 7, 5, { ok: false, error: NO_VALID_PAGES }],
  ] as const)('%s %j (current %i of %i)', (mode, text, current, count, expected) => {
    expect(exportPageIndices(mode, text, current, count)).toEqual(expected);
  });
});
