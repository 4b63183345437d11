import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../estimate/numberText';
import { csvColumnIds, estimateSums, summaryLine } from '../estimateColumns';

describe('estimates view summary', () => {
  it.each([
    { name: 'no tax: the grand total', rows: [[100, 0, 100], [1150.5, 0, 1150.5]], line: 'Job • 2 items • Grand Total: $1,250.50' },
    { name: 'with tax: subtotal, tax and total', rows: [[100, 8, 108], [50, 4, 54]], line: 'Job • 2 items • Subtotal: $150.00 • Tax: $12.00 • Total: $162.00' },
    { name: 'no rows', rows: [], line: 'Job • 0 items • Grand Total: $0.00' },
    // 4,189,898.9954 + 8.25 % tax: the shown 4,189,899.00 and 345,666.67 add up to .67, where the
    // unrounded sum 4,535,565.6625 would show .66.
    { name: 'with tax: the total adds up the shown subtotal and tax', rows: [[4189898.9954, 345666.66712, 4535565.66252]], line: 'Job • 1 items • Subtotal: $4,189,899.00 • Tax: $345,666.67 • Total: $4,535,565.67' },
  ])('$name', ({ rows, line }) => {
    const sums = estimateSums(rows.map(([grandTotal, taxAmount, grandTotalWithTax]) => ({ grandTotal, taxAmount, grandTotalWithTax })));
    expect(summaryLine('Job', rows.length, sums, formatMoney)).toBe(line);
  });

  it('the CSV gets the shown columns with group added once', () => {
    expect(csvColumnIds(['expand', 'name', 'grandTotal'])).toEqual(['expand', 'name', 'grandTotal', 'group']);
    expect(csvColumnIds(['group', 'name'])).toEqual(['group', 'name']);
  });
});
