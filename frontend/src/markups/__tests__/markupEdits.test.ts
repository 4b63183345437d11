import { describe, expect, it } from 'vitest';
import type { Path } from '../../geometry/types';
import { withoutPaths } from '../holes';
import { applyMarkupPatch, measuresNothing, moveMarkupVertex } from '../markupEdits';
import type { MarkupData, MarkupProperties, MarkupType } from '../types';

const p = (x: number, y: number) => ({ x, y });
const rect = (x: number, y: number, w: number, h: number): Path => [p(x, y), p(x + w, y), p(x + w, y + h), p(x, y + h)];

function markup(type: MarkupType, paths: Path[], properties: MarkupProperties = {}): MarkupData {
  return { id: 'm1', type, pageId: 'doc:0', paths, properties: { name: 'Item', ...properties } };
}

describe('measuresNothing', () => {
  it.each([
    ['area', 0, true],
    ['area', 0.0001, true],
    ['area', -0.0001, true],
    ['area', -7500, false],
    ['linear', 0.00011, false],
    ['segment', 0, true],
    ['ruler', 0, false],
    ['count', 0, false],
    ['note', 0, false],
  ] as const)('%s with value %d: %s', (type, value, expected) => {
    expect(measuresNothing({ type, properties: { value } })).toBe(expected);
  });

  it('a measurement without a value is not empty', () => {
    expect(measuresNothing({ type: 'area', properties: {} })).toBe(false);
  });
});

describe('applyMarkupPatch', () => {
  const segment = markup('segment', [[p(0, 0), p(10, 0)]], { value: 10, color: '#ef4444' });

  it('a properties patch changes only those properties', () => {
    expect(applyMarkupPatch(segment, { name: 'Beam' })).toEqual({
      kind: 'replace',
      markup: { ...segment, properties: { ...segment.properties, name: 'Beam' } },
    });
  });

  it('a record patch lays its fields over the markup and merges its properties', () => {
    const edit = applyMarkupPatch(segment, { paths: [[p(0, 0), p(0, 5)]], properties: { value: 5 } });
    expect(edit).toEqual({
      kind: 'replace',
      markup: { ...segment, paths: [[p(0, 0), p(0, 5)]], properties: { ...segment.properties, value: 5 } },
    });
  });

  it.each([
    ['segment of length 0', 'segment', { value: 0 }, 'delete'],
    ['deduction area keeps its negative value', 'area', { value: -2500, deduction: true }, 'replace'],
    ['count measuring 0', 'count', { value: 0, count: 0 }, 'replace'],
    ['note', 'note', { value: 0 }, 'replace'],
  ] as const)('a path patch on a %s: %s', (_label, type, properties, kind) => {
    expect(applyMarkupPatch(markup(type, [rect(0, 0, 50, 50)]), { paths: [rect(0, 0, 50, 50)], properties }).kind).toBe(kind);
  });

  it('a zero value without a path change does not delete', () => {
    expect(applyMarkupPatch(segment, { properties: { value: 0 } }).kind).toBe('replace');
  });
});

describe('moveMarkupVertex', () => {
  const withHole = () => markup('area', [rect(0, 0, 100, 100), rect(40, 40, 20, 20)], { holeIndices: [1], value: 9600 });

  it('moves the vertex and measures again', () => {
    const edit = moveMarkupVertex(markup('linear', [[p(0, 0), p(3, 0)]], { value: 3 }), 0, 1, p(0, 4));
    expect(edit).toEqual({ kind: 'replace', markup: expect.objectContaining({ paths: [[p(0, 0), p(3, 4)]] }) });
    expect(edit?.kind === 'replace' && edit.markup.properties.value).toBe(5);
  });

  it('a deduction area survives a vertex move', () => {
    const deduction = markup('area', [rect(0, 0, 100, 100)], { deduction: true, value: -10000 });
    const edit = moveMarkupVertex(deduction, 0, 2, p(10, 0));
    expect(edit?.kind).toBe('replace');
    expect(edit?.kind === 'replace' && edit.markup.properties.value).toBe(-10500);
  });

  it('a move that collapses a run deletes it', () => {
    expect(moveMarkupVertex(markup('segment', [[p(0, 0), p(3, 0)]], { value: 3 }), 0, 1, p(-3, 0))).toEqual({ kind: 'delete' });
  });

  it('a hole vertex moves inside its shell and never out of it', () => {
    const inside = moveMarkupVertex(withHole(), 1, 2, p(10, 10));
    expect(inside?.kind === 'replace' && inside.markup.properties.value).toBe(10000 - 20 * 20 - 2 * (0.5 * 20 * 10));
    expect(moveMarkupVertex(withHole(), 1, 2, p(100, 0))).toBeNull();
  });

  it('a hole lying in no shell moves freely', () => {
    const stray = markup('area', [rect(0, 0, 10, 10), rect(50, 50, 5, 5)], { holeIndices: [1] });
    expect(moveMarkupVertex(stray, 1, 0, p(-20, 0))?.kind).toBe('replace');
  });

  it.each([
    ['missing path', 3, 0],
    ['missing vertex', 0, 9],
  ])('a %s changes nothing', (_label, pathIndex, pointIndex) => {
    expect(moveMarkupVertex(withHole(), pathIndex, pointIndex, p(1, 1))).toBeNull();
  });

  it('never changes the markup it was given', () => {
    const original = withHole();
    const copy = structuredClone(original);
    moveMarkupVertex(original, 0, 0, p(-5, -5));
    expect(original).toEqual(copy);
  });
});

describe('withoutPaths', () => {
  it('removing shell A of [A, B, hole in B] leaves [B, H], holeIndices [1] and B minus H', () => {
    const a = rect(0, 0, 10, 10);
    const b = rect(100, 0, 50, 50);
    const h = rect(110, 10, 10, 10);
    const area = markup('area', [a, b, h], { holeIndices: [2], value: 100 + 2500 - 100 });
    const after = withoutPaths(area, [0]);
    expect(after.paths).toEqual([b, h]);
    expect(after.properties.holeIndices).toEqual([1]);
    expect(after.properties.value).toBe(2400);
  });

  it('a removed hole leaves the list', () => {
    const area = markup('area', [rect(0, 0, 10, 10), rect(1, 1, 2, 2), rect(5, 5, 2, 2)], { holeIndices: [1, 2] });
    const after = withoutPaths(area, [1]);
    expect(after.properties.holeIndices).toEqual([1]);
    expect(after.properties.value).toBe(96);
  });

  it('a run loses the path and its length', () => {
    const run = markup('linear', [[p(0, 0), p(0, 5)], [p(0, 0), p(0, 7)]], { value: 12 });
    expect(withoutPaths(run, [1]).properties).toEqual({ name: 'Item', value: 5 });
  });
});
