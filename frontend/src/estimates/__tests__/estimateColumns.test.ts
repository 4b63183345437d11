import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../estimate/numberText';
import { csvColumnIds, estimateSums, summaryLine } from '../estimateColumns';

describe('estimates view summary', () => {
  it.each([
    { name: 'no tax: the grand total', rows: [[100, 0, 100], [1150.5, 0, 1150.5]], line: 'Job • 2 items • Grand Total: $1,250.50' },
    { name: 'with tax: subtotal, tax and total', rows: [[100, 8, 108], [50, 4, 54]], line: 'Job • 2 items • Subtotal: $150.00 • Tax: $12.00 • Total: $162.00' },
    { name: 'no rows', rows: [], line: 'Job • 0 items • Grand Total: $0.00' },
  ])('$name', ({ rows, line }) => {
    const sums = estimateSums(rows.map(([grandTotal, taxAmount, grandTotalWithTax]) => ({ grandTotal, taxAmount, grandTotalWithTax })));
    expect(summaryLine('Job', rows.length, sums, formatMoney)).toBe(line);
  });

  it('the CSV gets the shown columns with group added once', () => {
    expect(csvColumnIds(['expand', 'name', 'grandTotal'])).toEqual(['expand', 'name', 'grandTotal', 'group']);
    expect(csvColumnIds(['group', 'name'])).toEqual(['group', 'name']);
  });
});
