// The estimate's table outputs for 2,000 rows in 50 groups, each beside the bare cost of the same
// bytes: encoding the CSV text, and writing a workbook of the same values with no layout.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { estimateRow } from '../__tests__/estimateRowFixture';
import { CSV_BOM, estimateCsvText } from '../estimateCsv';
import { buildEstimateData, type EstimateCompany } from '../estimateData';
import { buildEstimateWorkbook, type WorkbookDeps } from '../estimateWorkbook';

const ROWS = Array.from({ length: 2000 }, (_, i) =>
  estimateRow({
    id: `r${i}`,
    name: `Item ${i}, north "wing"`,
    group: `Group ${i % 50}`,
    quantity: 10 + i / 7,
    unitPrice: 1.25 + (i % 13),
    itemTotal: 100 + i,
    grandTotal: 100 + i,
    subItems: i % 4 === 0 ? [{ name: 'Screws', quantity: 2, unit: 'box', unitPrice: 9.49, total: 18.98 }] : [],
  }),
);
const ALL = ['group', 'name', 'type', 'quantityDisplay', 'unitPrice', 'wastePercent', 'markupPercent', 'grandTotal'];
const COMPANY: EstimateCompany = { name: 'Acme', address: '', city: '', state: '', zip: '', phone: '', taxPercent: 8 };
const DATA = buildEstimateData(ROWS, COMPANY, { estimateNumber: 'EST-1', date: '2026-03-05', clientName: '', clientCompany: '', clientAddress: '', clientCity: '', clientState: '', clientZip: '', description: '' });
const DEPS: WorkbookDeps = { logoDir: async () => '/none', readFile: async () => new Uint8Array(), writeFile: async () => {}, now: () => new Date() };
const CSV = CSV_BOM + estimateCsvText(ROWS, ALL);

describe('estimate outputs, 2,000 rows in 50 groups', () => {
  bench('csv: build and encode', () => {
    new TextEncoder().encode(CSV_BOM + estimateCsvText(ROWS, ALL));
  });
  bench('csv baseline: encode the same text', () => {
    new TextEncoder().encode(CSV);
  });
  bench('workbook: laid out and written', async () => {
    await (await buildEstimateWorkbook(DATA, DEPS)).xlsx.writeBuffer();
  }, { iterations: 5 });
  bench('workbook baseline: the same values, no layout', async () => {
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet('Estimate');
    for (const item of DATA.items) ws.addRow([item.description, item.quantity, item.price, item.total]);
    await wb.xlsx.writeBuffer();
  }, { iterations: 5 });
});
