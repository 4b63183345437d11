// The estimates view's columns: headers, widths, and which the user may hide.
import { roundCents } from '../estimate-output/cents';

export interface EstimateColumnSpec {
  id: 'expand' | 'color' | 'name' | 'type' | 'quantityDisplay' | 'unitPrice' | 'wastePercent' | 'markupPercent' | 'grandTotal' | 'group';
  header: string;
  width: number;
  hideable: boolean;
  shownAtFirst: boolean;
}

export const ESTIMATE_COLUMNS: readonly EstimateColumnSpec[] = [
  { id: 'expand', header: '', width: 48, hideable: false, shownAtFirst: true },
  { id: 'color', header: 'Color', width: 48, hideable: true, shownAtFirst: true },
  { id: 'name', header: 'Name', width: 200, hideable: false, shownAtFirst: true },
  { id: 'type', header: 'Type', width: 80, hideable: true, shownAtFirst: false },
  { id: 'quantityDisplay', header: 'Quantity', width: 130, hideable: true, shownAtFirst: true },
  { id: 'unitPrice', header: 'Unit Price', width: 110, hideable: true, shownAtFirst: true },
  { id: 'wastePercent', header: 'Waste %', width: 90, hideable: true, shownAtFirst: false },
  { id: 'markupPercent', header: 'Markup %', width: 90, hideable: true, shownAtFirst: false },
  { id: 'grandTotal', header: 'Total', width: 130, hideable: true, shownAtFirst: true },
  { id: 'group', header: 'Group', width: 120, hideable: true, shownAtFirst: false },
];

/** The ids the CSV gets: the shown columns, with "group" added when missing. */
export function csvColumnIds(shown: readonly string[]): string[] {
  return shown.includes('group') ? [...shown] : [...shown, 'group'];
}

export interface EstimateSums {
  grandTotal: number;
  taxAmount: number;
  grandTotalWithTax: number;
}

export function estimateSums(rows: readonly { grandTotal: number; taxAmount: number; grandTotalWithTax: number }[]): EstimateSums {
  const sums = { grandTotal: 0, taxAmount: 0, grandTotalWithTax: 0 };
  for (const r of rows) {
    sums.grandTotal += r.grandTotal;
    sums.taxAmount += r.taxAmount;
    sums.grandTotalWithTax += r.grandTotalWithTax;
  }
  return sums;
}

/**
 * "Job • 3 items • Grand Total: $1,234.50", or with tax the subtotal, tax and total. The total is
 * the shown subtotal plus the shown tax, in cents, as the estimate documents print it: rounding
 * the unrounded sum can land a cent away from both.
 */
export function summaryLine(projectName: string, count: number, sums: EstimateSums, money: (n: number) => string): string {
  const head = `${projectName} • ${count} items`;
  if (sums.taxAmount > 0) {
    const total = roundCents(roundCents(sums.grandTotal) + roundCents(sums.taxAmount));
    return `${head} • Subtotal: ${money(sums.grandTotal)} • Tax: ${money(sums.taxAmount)} • Total: ${money(total)}`;
  }
  return `${head} • Grand Total: ${money(sums.grandTotal)}`;
}
