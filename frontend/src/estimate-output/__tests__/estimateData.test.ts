import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { JobInfo } from '../../project/types';
import { buildEstimateData, dateDisplayOf, localDateText, type EstimateCompany } from '../estimateData';
import { estimateRow } from './estimateRowFixture';

const company: EstimateCompany = { name: 'Acme', address: '', city: '', state: '', zip: '', phone: '', taxPercent: 8 };
const job = (patch: Partial<JobInfo> = {}): JobInfo => ({
  estimateNumber: 'EST-42', date: '2026-03-05', clientName: '', clientCompany: '', clientAddress: '', clientCity: '', clientState: '', clientZip: '', description: '', ...patch,
});
// 100 = 95 base + 5 waste; 50 without adjustments.
const rows = [
  estimateRow({ id: 'a', name: 'Wall', group: 'Walls', quantity: 10, unitPrice: 9.5, itemTotal: 100, grandTotal: 100, wasteAmount: 5 }),
  estimateRow({ id: 'b', name: '', group: '', unit: '', quantity: 5, quantityDisplay: '', unitPrice: 10, itemTotal: 50, grandTotal: 50 }),
];

describe('buildEstimateData', () => {
  it('totals: base 145, adjustments 5, 150 without tax; tax 8% of 150 recomputed when rows carry none', () => {
    expect(buildEstimateData(rows, company, job()).totals).toEqual({ itemsSubtotal: 145, adjustments: 5, tax: 0, grandTotal: 150 });
    expect(buildEstimateData(rows, company, job({ includeTax: true })).totals).toEqual({ itemsSubtotal: 145, adjustments: 5, tax: 12, grandTotal: 162 });
  });

  // The printed subtotal is itemsSubtotal + adjustments and the printed total sits under subtotal
  // and tax: in cents they must add up, and the subtotal must be the view's rounded sum.
  it.each([
    // 0.503 base + 0.503 waste: each half rounds down, the sum 1.006 rounds up.
    { name: 'halves that round down apart', grand: [1.006], waste: [0.503], rate: 0, subtotal: 1.01, tax: 0, total: 1.01 },
    // A plan set's figures: base 11,415.136 of a subtotal 14,041.8236 at 8.25 %.
    { name: 'a priced plan set with tax', grand: [2260.1543, 270, -833.3333, 6172.5, 1543.125, 4629.375], waste: [157.6852, 0, 0, 1234.5, 308.625, 925.875], rate: 8.25, subtotal: 14041.82, tax: 1158.45, total: 15200.27 },
    // 10.004 at 50 %: subtotal 10.00 and tax 5.00 print a total of 15.00, not 15.01.
    { name: 'subtotal and tax that round down apart', grand: [10.004], waste: [0], rate: 50, subtotal: 10, tax: 5, total: 15 },
  ])('totals add up as printed: $name', ({ grand, waste, rate, subtotal, tax, total }) => {
    const priced = grand.map((g, i) => estimateRow({ id: `r${i}`, itemTotal: g, grandTotal: g, wasteAmount: waste[i] }));
    const totals = buildEstimateData(priced, { ...company, taxPercent: rate }, job({ includeTax: rate > 0 })).totals;
    const cents = (n: number) => Math.round(n * 100);
    expect(cents(totals.itemsSubtotal) + cents(totals.adjustments)).toBe(cents(subtotal));
    expect(cents(totals.tax)).toBe(cents(tax));
    expect(cents(totals.grandTotal)).toBe(cents(total));
    expect(cents(totals.grandTotal)).toBe(cents(totals.itemsSubtotal) + cents(totals.adjustments) + cents(totals.tax));
  });

  it('a row whose figures ran past the range of numbers counts as nothing in the totals, as in its item', () => {
    const huge = estimateRow({ id: 'h', quantity: 1e308, unitPrice: 2, itemTotal: Infinity, grandTotal: Infinity, wasteAmount: Infinity, taxAmount: Infinity });
    const data = buildEstimateData([...rows, huge], company, job({ includeTax: true }));
    expect(data.items[2].total).toBe(0);
    expect(data.totals).toEqual({ itemsSubtotal: 145, adjustments: 5, tax: 12, grandTotal: 162 });
  });

  it('row tax is used when it agrees with the recomputed tax to the cent, else recomputed', () => {
    const taxed = (t: number) => rows.map((r, i) => ({ ...r, taxAmount: i === 0 ? t : 0 }));
    expect(buildEstimateData(taxed(12.004), company, job({ includeTax: true })).totals.tax).toBe(12);
    expect(buildEstimateData(taxed(3), company, job({ includeTax: true })).totals.tax).toBe(12);
    expect(buildEstimateData(rows, { ...company, taxPercent: NaN }, job({ includeTax: true })).totals.tax).toBe(0);
  });

  it('items: defaults for empty fields; sub-items only with the switch, totals then itemTotal', () => {
    const withSubs = [
      estimateRow({ id: 'c', name: 'Board', group: 'Walls', quantity: 7, itemTotal: 8.75, grandTotal: 20.75, subItems: [{ name: 'Screws', quantity: 1.23456, unit: 'box', unitPrice: 9.72, total: 12 }] }),
      estimateRow({ id: 'd', name: 'Bad', quantity: NaN, unitPrice: Infinity, grandTotal: 1 }),
    ];
    expect(buildEstimateData(rows, company, job()).items[1]).toEqual({ description: 'Item', quantity: 5, quantityDisplay: '5', price: 10, total: 50, group: 'Ungrouped', unit: 'EA' });
    const off = buildEstimateData(withSubs, company, job()).items;
    expect(off.map((i) => [i.description, i.total, i.quantity, i.price])).toEqual([['Board', 20.75, 7, 0], ['Bad', 1, 0, 0]]);
    const on = buildEstimateData(withSubs, company, job({ includeSubItems: true })).items;
    expect(on[0].total).toBe(8.75);
    expect(on[1]).toEqual({ description: '  ↳ Screws', quantity: 1.23456, quantityDisplay: '1.23456 box', price: 9.72, total: 12, group: 'Walls', unit: 'box' });
  });

  it('the job gets dateDisplay; the company passes through', () => {
    const data = buildEstimateData(rows, company, job(), 'en-US');
    expect(data.job.dateDisplay).toBe('Mar 5, 2026');
    expect(data.job.estimateNumber).toBe('EST-42');
    expect(data.company).toBe(company);
  });
});

describe('dates west of UTC', () => {
  const zone = process.env.TZ;
  beforeAll(() => void (process.env.TZ = 'America/Los_Angeles'));
  afterAll(() => void (zone === undefined ? delete process.env.TZ : (process.env.TZ = zone)));

  it('a YYYY-MM-DD text is that calendar day here, not the UTC midnight before it; a non-date stays as typed', () => {
    expect(new Intl.DateTimeFormat('en-US', { dateStyle: 'medium' }).format(new Date('2026-03-05'))).toBe('Mar 4, 2026');
    expect(dateDisplayOf('2026-03-05', 'en-US')).toBe('Mar 5, 2026');
    expect(dateDisplayOf('next week', 'en-US')).toBe('next week');
  });

  it("today's date is the local one: 19:30 in Los Angeles is already the next day in UTC", () => {
    const evening = new Date(Date.UTC(2026, 2, 6, 3, 30));
    expect(evening.toISOString().slice(0, 10)).toBe('2026-03-06');
    expect(localDateText(evening)).toBe('2026-03-05');
  });
});
