// The estimate record the PDF and the workbook are made from: company, job, items and totals.
import type { EstimateRow } from '../estimate/estimateRows';
import { finiteOr0 } from '../estimate/readProperties';
import type { JobInfo } from '../project/types';
import { roundCents } from './cents';

export interface EstimateCompany {
  name: string;
  address: string;
  city: string;
  state: string;
  zip: string;
  phone: string;
  taxPercent?: number;
  logoPath?: string;
  logoFileName?: string;
  logoMimeType?: string;
  logoWidth?: number;
  logoHeight?: number;
}

export interface EstimateJob extends JobInfo {
  dateDisplay?: string;
}

export interface EstimateItem {
  description: string;
  quantity: number;
  quantityDisplay: string;
  price: number;
  total: number;
  group: string;
  unit: string;
}

export interface EstimateTotals {
  itemsSubtotal: number;
  adjustments: number;
  tax: number;
  grandTotal: number;
}

export interface EstimateData {
  company: EstimateCompany;
  job: EstimateJob;
  items: EstimateItem[];
  totals: EstimateTotals;
}

/** Console lines only while local storage's "korvanel:debug" holds "1". */
export function debugLine(...parts: unknown[]): void {
  try {
    if (globalThis.localStorage?.getItem('korvanel:debug') === '1') console.debug(...parts);
  } catch {
    // storage unavailable: no debug output
  }
}

/** "YYYY-MM-DD" read as that calendar day here; other date texts parsed; a non-date unchanged. */
export function dateDisplayOf(date: string, locale?: string): string {
  const ymd = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  const when = ymd ? new Date(Number(ymd[1]), Number(ymd[2]) - 1, Number(ymd[3])) : new Date(date);
  if (Number.isNaN(when.getTime())) return date;
  return new Intl.DateTimeFormat(locale, { dateStyle: 'medium' }).format(when);
}

/** Today's local date as "YYYY-MM-DD". */
export function localDateText(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);

function itemsOf(rows: readonly EstimateRow[], withSubItems: boolean): EstimateItem[] {
  const items: EstimateItem[] = [];
  for (const row of rows) {
    const group = row.group || 'Ungrouped';
    items.push({
      description: row.name || 'Item',
      quantity: row.quantity ?? 0,
      quantityDisplay: row.quantityDisplay || String(row.quantity ?? 0),
      price: row.unitPrice ?? 0,
      total: (withSubItems ? row.itemTotal : row.grandTotal) ?? 0,
      group,
      unit: row.unit || 'EA',
    });
    if (!withSubItems) continue;
    for (const sub of row.subItems ?? []) {
      items.push({
        description: `  ↳ ${sub.name}`,
        quantity: sub.quantity,
        quantityDisplay: sub.unit ? `${sub.quantity} ${sub.unit}` : String(sub.quantity),
        price: sub.unitPrice,
        total: sub.total ?? 0,
        group,
        unit: sub.unit || 'EA',
      });
    }
  }
  items.forEach((item, i) => {
    for (const field of ['quantity', 'price', 'total'] as const) {
      if (finite(item[field])) continue;
      debugLine(`[export] non-finite ${field} on row ${i}, coercing to 0`);
      item[field] = 0;
    }
  });
  return items;
}

/** The record for the rows in their natural order, with the wizard's company and job. */
export function buildEstimateData(rows: readonly EstimateRow[], company: EstimateCompany, job: JobInfo, locale?: string): EstimateData {
  const items = itemsOf(rows, job.includeSubItems === true);
  let itemsBase = 0;
  let subtotal = 0;
  let rowTax = 0;
  // A figure past the range of numbers counts as nothing here as it does in the items above, so
  // the totals add up the items and the workbook never receives "Infinity" or "NaN" as a number.
  for (const r of rows) {
    itemsBase += finiteOr0(r.itemTotal - r.wasteAmount - r.markupAmount + r.subItemsTotal);
    subtotal += finiteOr0(r.grandTotal);
    rowTax += finiteOr0(r.taxAmount);
  }
  const itemSum = items.reduce((sum, item) => sum + item.total, 0);
  if (Math.abs(itemSum - subtotal) > 0.01) debugLine(`[export] items total ${itemSum} differs from subtotal ${subtotal}`);
  const rate = finite(company.taxPercent) ? company.taxPercent : 0;
  const recomputed = (subtotal * rate) / 100;
  let tax = 0;
  if (job.includeTax === true) {
    const rowTaxAgrees = rowTax > 0.005 && Math.abs(roundCents(rowTax) - roundCents(recomputed)) <= 0.01;
    tax = rowTaxAgrees ? rowTax : recomputed;
  }
  // The document prints its subtotal as items subtotal + adjustments and its total under subtotal
  // and tax, all in cents: each figure is made from the rounded ones so that they add up as
  // printed, and the subtotal is the one the estimates view shows.
  const itemsSubtotal = roundCents(itemsBase);
  const shownSubtotal = roundCents(subtotal);
  const shownTax = roundCents(tax);
  return {
    company,
    job: { ...job, dateDisplay: dateDisplayOf(job.date, locale) },
    items,
    totals: {
      itemsSubtotal,
      adjustments: roundCents(shownSubtotal - itemsSubtotal),
      tax: shownTax,
      grandTotal: roundCents(shownSubtotal + shownTax),
    },
  };
}
