import { describe, expect, it } from 'vitest';
import { ARCHITECTURAL_SCALES, ENGINEERING_SCALES, METRIC_SCALES } from '../scalePresets';

const rows = (scales: typeof ARCHITECTURAL_SCALES) => scales.map((s) => [s.id, s.name, s.pixelsPerFoot]);

describe('preset scales', () => {
  it('architectural: paper inches per foot times 216, in menu order', () => {
    expect(rows(ARCHITECTURAL_SCALES)).toEqual([
      ['arch-1-64', `1/64" = 1'0"`, 3.375],
      ['arch-1-32', `1/32" = 1'0"`, 6.75],
      ['arch-1-16', `1/16" = 1'0"`, 13.5],
      ['arch-3-32', `3/32" = 1'0"`, 20.25],
      ['arch-1-8', `1/8" = 1'0"`, 27],
      ['arch-3-16', `3/16" = 1'0"`, 40.5],
      ['arch-1-4', `1/4" = 1'0"`, 54],
      ['arch-3-8', `3/8" = 1'0"`, 81],
      ['arch-1-2', `1/2" = 1'0"`, 108],
      ['arch-3-4', `3/4" = 1'0"`, 162],
      ['arch-1', `1" = 1'0"`, 216],
      ['arch-1-1-2', `1-1/2" = 1'0"`, 324],
      ['arch-3', `3" = 1'0"`, 648],
    ]);
  });

  it('engineering: 216 over feet per inch', () => {
    expect(rows(ENGINEERING_SCALES)).toEqual([
      ['eng-10', `1" = 10'`, 21.6],
      ['eng-20', `1" = 20'`, 10.8],
      ['eng-30', `1" = 30'`, 7.2],
      ['eng-40', `1" = 40'`, 5.4],
      ['eng-50', `1" = 50'`, 4.32],
      ['eng-60', `1" = 60'`, 3.6],
      ['eng-100', `1" = 100'`, 2.16],
    ]);
  });

  it.each([
    ['metric-1-10', '1:10', 259.19999],
    ['metric-1-20', '1:20', 129.6],
    ['metric-1-25', '1:25', 103.68],
    ['metric-1-50', '1:50', 51.84],
    ['metric-1-75', '1:75', 34.56],
    ['metric-1-100', '1:100', 25.92],
    ['metric-1-125', '1:125', 20.736],
    ['metric-1-150', '1:150', 17.28],
    ['metric-1-200', '1:200', 12.96],
    ['metric-1-250', '1:250', 10.368],
    ['metric-1-500', '1:500', 5.184],
    ['metric-1-1000', '1:1000', 2.592],
  ])('metric %s is %s with about %d world units per foot', (id, name, approx) => {
    const scale = METRIC_SCALES.find((s) => s.id === id);
    expect(scale?.name).toBe(name);
    expect(scale?.pixelsPerFoot).toBeCloseTo(approx, 4);
  });

  it('metric values are the formula with 3.28084 feet per metre, not rounded', () => {
    expect(METRIC_SCALES.map((s) => s.id)).toEqual(METRIC_SCALES.map((s) => `metric-1-${s.name.slice(2)}`));
    expect(METRIC_SCALES[0].pixelsPerFoot).toBe(((1000 / 10 / 25.4) * 216) / 3.28084);
    expect(METRIC_SCALES[0].pixelsPerFoot).toBeLessThan(259.2);
  });

  it('carries category and display unit', () => {
    expect(new Set(ARCHITECTURAL_SCALES.map((s) => `${s.category}/${s.displayUnit}`))).toEqual(new Set(['architectural/ft']));
    expect(new Set(ENGINEERING_SCALES.map((s) => `${s.category}/${s.displayUnit}`))).toEqual(new Set(['engineering/ft']));
    expect(new Set(METRIC_SCALES.map((s) => `${s.category}/${s.displayUnit}`))).toEqual(new Set(['metric/m']));
  });
});
