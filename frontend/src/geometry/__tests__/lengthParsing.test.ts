import { describe, expect, it } from 'vitest';
import { hasFeetOrInchMark, parseLengthFeet } from '../lengthParsing';

describe('parseLengthFeet', () => {
  it.each([
    [`10' 6"`, 10.5],
    ['10ft 6 1/2in', 10 + 6.5 / 12],
    [`6"`, 0.5],
    ['5 in', 5 / 12],
    ['1/4', 0.25],
    ['3 1/2', 3.5],
    ['10-6', 10.5],
    ['2.5', 2.5],
    ['1/0', 1],
    [`10'`, 10],
    [`10'-6"`, 10.5],
    [`1 1/2'`, 1.5],
    [`  12FT  `, 12],
    [`3/4"`, 0.0625],
    ['3.2meter', 3.2],
    ['-5', -5],
    ['7 ft', 7],
    [`10'6"`, 10.5],
    [`10' 6 1/2"`, 10 + 6.5 / 12],
    ['1/2in', 0.5 / 12],
    ['10ft6in', 10.5],
    ['ft', 0],
  ])('%j gives %d', (text, expected) => {
    expect(parseLengthFeet(text)).toBeCloseTo(expected, 12);
  });

  it.each(['abc', '', '   ', '1e999'])('%j gives none', (text) => {
    expect(parseLengthFeet(text)).toBeNull();
  });

  it.each([
    [`10' 6"`, true],
    ['10 FT', true],
    ['5 in', true],
    ['3.2meter', false],
    ['10.5', false],
  ])('hasFeetOrInchMark(%j) is %s', (text, expected) => {
    expect(hasFeetOrInchMark(text)).toBe(expected);
  });
});
