import { describe, expect, it } from 'vitest';
import { parseColor } from '../colors';
import { readAlpha, strokeWidth, variableLines } from '../style';

describe('parseColor', () => {
  it.each([
    ['number as is', 0x123456, 0x123456],
    ['hex', '#ef4444', 0xef4444],
    ['short hex', '#f00', 0xff0000],
    ['colour name', 'rebeccapurple', 0x663399],
    ['rgb()', 'rgb(0, 128, 255)', 0x0080ff],
    ['six bare hex digits', '3b82f6', 0x3b82f6],
    ['garbage', 'not-a-colour', 0xabcdef],
    ['empty text', '', 0xabcdef],
    ['NaN', Number.NaN, 0xabcdef],
    ['missing', undefined, 0xabcdef],
  ])('%s', (_, value, expected) => {
    expect(parseColor(value, 0xabcdef)).toBe(expected);
  });
});

describe('strokeWidth', () => {
  const view = (viewScale: number, pixelsPerFoot = 54) => ({ viewScale, pixelsPerFoot });
  it.each([
    ['constant on screen', { lineThickness: 2 }, view(1), 3],
    ['halved when zoomed in twice', { lineThickness: 2 }, view(2), 1.5],
    ['falls back to lineWidth, then thickness', { thickness: 4 }, view(1), 6],
    ['default 2', {}, view(3), 1],
    ['never below 0.5', { lineThickness: 1 }, view(20), 0.5],
    ['real-world thickness zooms with the drawing', { realWorldThickness: true, lineThicknessFt: 0.5 }, view(7), 27],
    ['real-world without a number falls back', { realWorldThickness: true, lineThickness: 2 }, view(1), 3],
    ['a zero view scale does not divide by zero', { lineThickness: 2 }, view(0), 30000],
  ])('%s', (_, properties, v, expected) => {
    expect(strokeWidth(properties, v)).toBeCloseTo(expected, 6);
  });
});

describe('label helpers', () => {
  it('reads alpha clamped, with the use fallback', () => {
    expect([readAlpha({ alpha: 2 }, 0.4), readAlpha({ alpha: -1 }, 0.4), readAlpha({}, 0.4), readAlpha({ alpha: 0.25 }, 1)]).toEqual([
      1, 0, 0.4, 0.25,
    ]);
  });

  it('writes the variables that ask to be shown', () => {
    const variables = [
      { name: ' Height ', value: 8, unit: ' ft ', showLabel: true },
      { name: 'Rate', value: 1.5, showLabel: true },
      { name: 'Waste', value: 2.125, unit: '%', showLabel: true },
      { name: 'Hidden', value: 3, showLabel: false },
      { name: '  ', value: 3, showLabel: true },
      { name: 'NoValue', value: 'x', showLabel: true },
    ];
    expect(variableLines({ variables })).toEqual(['Height: 8 ft', 'Rate: 1.5', 'Waste: 2.13 %']);
  });
});
