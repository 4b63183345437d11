import { describe, expect, it } from 'vitest';
import { convertArea, convertLength } from '../conversions';
import { formatArea, formatFeetInches, formatLength, formatQuantity } from '../formats';

describe('formatFeetInches', () => {
  it.each([
    [10.5, `10' 6"`],
    [0.5, `6"`],
    [1 / 96, `0 1/8"`],
    [11.999, `12' 0"`],
    [-2.25, `-2' 3"`],
    [0, `0"`],
    [10, `10' 0"`],
    [1 + 7.5 / 12, `1' 7 1/2"`],
    [3 / 16 / 12, `0 3/16"`],
    [1 / 12 - 1 / 1000, `1"`],
    [-0.001, `0"`],
  ])('%d feet is %s', (feet, expected) => {
    expect(formatFeetInches(feet)).toBe(expected);
  });
});

describe('formatQuantity, formatLength and formatArea', () => {
  it.each([
    [0.005, 'm', '0.0050 m'],
    [12.345, 'ft', '12.35 ft'],
    [0, 'ea', '0 ea'],
    [-0.005, 'm', '-0.0050 m'],
    [1234.5, 'ft²', '1234.50 ft²'],
  ])('formatQuantity(%d, %s) is %s', (value, unit, expected) => {
    expect(formatQuantity(value, unit)).toBe(expected);
  });

  it.each([
    [10.5, 'imperial', `10' 6"`],
    [10, 'metric', '3.05 m'],
  ] as const)('formatLength(%d, %s) is %s', (feet, system, expected) => {
    expect(formatLength(feet, system)).toBe(expected);
  });

  it.each([
    [1234.567, 'imperial', '1,234.57 sq ft'],
    [100, 'metric', '9.29 m²'],
    [1_000_000, 'imperial', '1,000,000 sq ft'],
    [0.5, 'imperial', '0.5 sq ft'],
  ] as const)('formatArea(%d, %s) is %s', (squareFeet, system, expected) => {
    expect(formatArea(squareFeet, system)).toBe(expected);
  });
});

describe('conversions', () => {
  it.each([
    [540, 'ft', 54, 10],
    [540, 'm', 54, 3.048],
    [540, 'in', 54, 120],
    [540, 'ft²', 54, 10],
    [540, 'ac', 54, 10],
    [540, 'ha', 54, 3.048],
    [540, 'ea', 54, 10],
    [540, '', 54, 10],
    [540, 'constructor', 54, 10],
    [120, 'ft', undefined, 10],
  ])('convertLength(%d, %j, %s) is %d', (value, unit, pixelsPerFoot, expected) => {
    expect(convertLength(value, unit, pixelsPerFoot)).toBeCloseTo(expected, 10);
  });

  it.each([
    [540 * 540, 'ft²', 54, 100],
    [540 * 540, 'ft', 54, 100],
    [540 * 540, 'ac', 54, 100 / 43560],
    [540 * 540, 'm²', 54, 100 * 0.3048 ** 2],
    [540 * 540, 'ha', 54, (100 * 0.3048 ** 2) / 10_000],
    [540 * 540, 'in²', 54, 14400],
    [540 * 540, 'yd²', 54, 100 / 9],
    [540 * 540, 'ea', 54, 100],
    [144 * 10, 'ft²', undefined, 10],
  ])('convertArea(%d, %j, %s) is %d', (value, unit, pixelsPerFoot, expected) => {
    expect(convertArea(value, unit, pixelsPerFoot)).toBeCloseTo(expected, 10);
  });
});
