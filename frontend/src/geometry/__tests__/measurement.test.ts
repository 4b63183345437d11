import { afterEach, describe, expect, it, vi } from 'vitest';
import { computeMeasurement } from '../measurement';
import type { MarkupProperties } from '../../markups/types';
import type { Path } from '../types';

const p = (x: number, y: number) => ({ x, y });
const rect = (x: number, y: number, w: number, h: number): Path => [p(x, y), p(x + w, y), p(x + w, y + h), p(x, y + h)];

afterEach(() => {
  vi.restoreAllMocks();
});

describe('computeMeasurement', () => {
  it.each([
    ['square with a hole', [rect(0, 0, 100, 100), rect(10, 10, 50, 50)], { holeIndices: [1] }, 7500],
    ['deducted square with a hole', [rect(0, 0, 100, 100), rect(10, 10, 50, 50)], { holeIndices: [1], deduction: true }, -7500],
    ['two shells', [rect(0, 0, 10, 10), rect(20, 0, 5, 5)], {}, 125],
    ['hole outside every shell still subtracts', [rect(0, 0, 10, 10), rect(50, 50, 5, 5)], { holeIndices: [1] }, 75],
  ] as [string, Path[], MarkupProperties, number][])('area: %s', (_label, paths, properties, expected) => {
    const result = computeMeasurement(paths, 'area', properties);
    expect(result.value).toBe(expected);
    expect(result.deduction).toBe(properties.deduction === true);
    expect(result.holeIndices).toEqual(properties.holeIndices ?? []);
  });

  it('clamps holes larger than their shell to 0 with one warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = computeMeasurement([rect(0, 0, 10, 10), rect(0, 0, 20, 20), rect(0, 0, 30, 30)], 'area', {
      holeIndices: [1, 2],
    });
    expect(result.value).toBe(0);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('[markup] holes exceed shell for area markup; clamping to 0');
  });

  it.each([
    ['linear', 'linear', [[p(0, 0), p(3, 4)], [p(0, 0), p(0, 1)]], 6],
    ['segment', 'segment', [[p(0, 0), p(0, 2)], [p(5, 5), p(8, 9)]], 7],
    ['ruler', 'ruler', [[p(0, 0), p(30, 40)]], 50],
    ['linear without paths', 'linear', [], 0],
  ])('length: %s', (_label, type, paths, expected) => {
    expect(computeMeasurement(paths as Path[], type).value).toBe(expected);
  });

  it.each([
    ['three points', [[p(0, 0), p(1, 1), p(2, 2)]], 3],
    ['only the first path counts', [[p(0, 0)], [p(1, 1), p(2, 2)]], 1],
    ['no paths', [], 0],
  ])('count: %s', (_label, paths, expected) => {
    expect(computeMeasurement(paths as Path[], 'count').count).toBe(expected);
  });

  it('keeps the other properties, leaves other types alone and never changes its input', () => {
    const properties = { name: 'Wall', value: 99 };
    const result = computeMeasurement([[p(0, 0), p(0, 10)]], 'linear', properties);
    expect(result).toEqual({ name: 'Wall', value: 10 });
    expect(properties).toEqual({ name: 'Wall', value: 99 });
    const note = computeMeasurement([[p(0, 0), p(0, 10)]], 'note', properties);
    expect(note).toEqual(properties);
    expect(note).not.toBe(properties);
  });
});
