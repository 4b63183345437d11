import { describe, expect, it } from 'vitest';
import { evaluateFormula } from '../formulaEngine';
import { extractVariableReferences, normalizeVariableName, renameVariableReferences } from '../names';

type Case = [formula: string, bindings: Record<string, unknown> | Map<string, unknown>, expected: number | null];

const CASES: Case[] = [
  // empty and plain numbers
  ['', {}, null],
  ['   ', {}, null],
  ['0', {}, 0],
  ['12.5', {}, 12.5],
  ['.5 + 1', {}, 1.5],
  ['1e3', {}, 1000],
  ['2.5E-1', {}, 0.25],
  ['1.', {}, null],
  ['1..2', {}, null],
  ['2e', {}, null],
  // precedence and associativity
  ['2 + 3 * 4', {}, 14],
  ['(2 + 3) * 4', {}, 20],
  ['10 - 4 - 3', {}, 3],
  ['64 / 4 / 2', {}, 8],
  ['2 * 3 % 4', {}, 2],
  ['-2 * 3', {}, -6],
  ['--2', {}, 2],
  ['+-+3', {}, -3],
  ['2 - -3', {}, 5],
  // remainder takes the dividend's sign
  ['7 % 3', {}, 1],
  ['-7 % 3', {}, -1],
  ['7 % -3', {}, 1],
  // division by zero is an infinity, 0 / 0 is NaN
  ['1 / 0', {}, Infinity],
  ['-1 / 0', {}, -Infinity],
  ['0 / 0', {}, null],
  // the variable map and the qty forms
  ['qty * (1 + [waste_factor] / 100)', { qty: 200, waste_factor: 10 }, 220],
  ['roundup(qty / [box_coverage])', { qty: 45, box_coverage: 20 }, 3],
  ['roundup(qty / [box_coverage])', { qty: 45, box_coverage: 0 }, Infinity],
  ['qty - [x]', { qty: 10, x: -5 }, 15],
  ['Qty + QTY', { QTY: 4 }, 8],
  ['qty', { Qty: 3 }, 3],
  ['[missing] + 1', {}, 1],
  ['[nothing] + 1', { nothing: null }, 1],
  ['missing + 1', {}, null],
  ['Missing', { missing: 1 }, null],
  ['[Wall Height] + [Wall_Height] + [ Wall Height ]', { 'Wall Height': 9 }, 27],
  ['[10ft_Pipe_Lengths] * 2', { '10ft Pipe Lengths': 4 }, 8],
  ['[Waste_Percent]', { 'Waste %': 15 }, 15],
  // names without ASCII letters or digits are found as written, and only so
  ['[高さ] * [幅]', { 高さ: 3, 幅: 4 }, 12],
  ['[長さ] + 1', { 高さ: 3 }, 1],
  ['[ ] + [$] + 1', { 高さ: 3 }, 1],
  ['[a]', { a: '2.5' }, 2.5],
  ['[a] * 2', { a: 'two' }, null],
  ['height', { height: '3' }, 3],
  ['$cost_1 * 2', { $cost_1: 5 }, 10],
  ['[]', {}, null],
  ['[unclosed', {}, null],
  ['[constructor] + 1', {}, 1],
  ['toString', {}, null],
  // a later entry's normalised binding overwrites an earlier one of the same name
  ['[a_b]', new Map<string, unknown>([['a_b', 1], ['a b', 2]]), 2],
  ['[a_b]', new Map<string, unknown>([['a b', 2], ['a_b', 1]]), 1],
  // functions in any letter case; Math. with the lower-case name
  ['round(2.5)', {}, 3],
  ['round(-2.5)', {}, -2],
  ['round(2.4999)', {}, 2],
  ['ROUNDUP(qty)', { qty: 1.2 }, 2],
  ['RoundUp(qty)', { qty: 1.2 }, 2],
  ['roundup (qty)', { qty: 1.2 }, null],
  ['rounddown(-1.5)', {}, -2],
  ['floor(1.9) + ceil(1.1)', {}, 3],
  ['abs(-4)', {}, 4],
  ['sqrt(16)', {}, 4],
  ['sqrt(-1)', {}, null],
  ['pow(2, 10)', {}, 1024],
  ['pow(2)', {}, null],
  ['min(3, 1, 2)', {}, 1],
  ['max(3, 1, 2)', {}, 3],
  ['min()', {}, Infinity],
  ['abs(-2, 99)', {}, 2],
  ['abs()', {}, null],
  ['Math.round(2.5) + Math.max(1, 4)', {}, 7],
  ['Math.roundup(1.2)', {}, null],
  ['Math.Round(1.2)', {}, null],
  ['Math.round (1.2)', {}, null],
  ['roundup(roundup(qty / [s]) * 4 / 75)', { qty: 320, s: 32 }, 1],
  // rounding ignores the binary noise of percentages: 200 ft² + 10 % at 20 ft² a box is 11 boxes
  ['roundup(qty * (1 + [w] / 100) / [c])', { qty: 200, w: 10, c: 20 }, 11],
  ['rounddown(0.1 * 3 * 10)', {}, 3],
  ['round(0.1 * 3 * 10 + 0.5)', {}, 4],
  ['roundup(11.001)', {}, 12],
  ['rounddown(10.999)', {}, 10],
  ['unknownfn(2)', {}, null],
  ['min(1, 2', {}, null],
  ['max(1,)', {}, null],
  // outside the grammar
  ['qty > 5', { qty: 10 }, null],
  ['qty = 5', { qty: 10 }, null],
  ['1, 2', {}, null],
  ['"text"', {}, null],
  ['qty; 1', { qty: 1 }, null],
  ['2 ** 3', {}, null],
  ['(1 + 2', {}, null],
  ['1 + 2)', {}, null],
  ['alert(1)', {}, null],
  ['x.y', { x: 1 }, null],
];

describe('evaluateFormula', () => {
  it.each(CASES)('%s with %o gives %s', (formula, bindings, expected) => {
    const value = evaluateFormula(formula, bindings);
    // Sums and products are compared to the last few binary digits; everything else exactly.
    if (typeof expected === 'number' && Number.isFinite(expected) && value !== null) expect(value).toBeCloseTo(expected, 12);
    else expect(value).toBe(expected);
  });

  it('gives null and does not throw for text nested past the stack and for values that refuse conversion', () => {
    expect(evaluateFormula('-'.repeat(200_000) + '1', {})).toBeNull();
    expect(evaluateFormula('('.repeat(100_000) + '1' + ')'.repeat(100_000), {})).toBeNull();
    expect(evaluateFormula('[a]', { a: Symbol('s') })).toBeNull();
    expect(evaluateFormula(undefined, {})).toBeNull();
    expect(evaluateFormula(42, {})).toBeNull();
  });

  it('takes min and max over a few hundred thousand arguments', () => {
    const many = Array.from({ length: 300_000 }, (_, i) => String(i % 7)).join(',');
    expect(evaluateFormula(`min(${many}) + max(${many})`, {})).toBe(6);
  });
});

describe('variable names', () => {
  it.each([
    ['Drywall Sheets (4x8)', 'Drywall_Sheets_4x8'],
    ['10ft Pipe Lengths', '_10ft_Pipe_Lengths'],
    ['Waste %', 'Waste_Percent'],
    ['$ Cost', 'Cost'],
    ['  Area ft² ', 'Area_ft'],
    ['__a__b__', 'a_b'],
    ['90° Elbows', '_90_Elbows'],
    ['Façade', 'Fa_ade'],
    ['already_fine', 'already_fine'],
  ])('%s normalises to %s', (name, expected) => {
    expect(normalizeVariableName(name)).toBe(expected);
  });

  it('lists the distinct bracketed texts in order of first appearance', () => {
    expect(extractVariableReferences('[b] * qty + [a] - [b] + [ a ]')).toEqual(['b', 'a', ' a ']);
    expect(extractVariableReferences('qty * 2')).toEqual([]);
  });

  it('renames only exact bracketed references', () => {
    expect(renameVariableReferences('qty * (1 + [waste_factor] / 100) + [waste_factor]', 'waste_factor', 'waste_pct')).toBe(
      'qty * (1 + [waste_pct] / 100) + [waste_pct]',
    );
    expect(renameVariableReferences('[waste_factor2] + waste_factor', 'waste_factor', 'waste_pct')).toBe('[waste_factor2] + waste_factor');
  });
});
