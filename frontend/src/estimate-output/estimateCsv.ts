// The estimate rows as CSV: a fixed column table, UTF-8 with a byte order mark, LF line ends.
import type { EstimateRow, EstimateSubItemRow } from '../estimate/estimateRows';
import { looksLikeFormula, roundCents } from './cents';

type Cell = string | number | null | undefined;

interface CsvColumn {
  id: string;
  header: string;
  row(r: EstimateRow): Cell;
  subItem(s: EstimateSubItemRow, parent: EstimateRow): Cell;
}

/** Two columns share the id quantityDisplay: choosing it writes both. */
const CSV_COLUMNS: readonly CsvColumn[] = [
  { id: 'group', header: 'Group', row: (r) => r.group, subItem: (_, p) => p.group },
  { id: 'name', header: 'Name', row: (r) => r.name, subItem: (s) => `  ↳ ${s.name}` },
  { id: 'type', header: 'Type', row: (r) => r.type, subItem: () => 'Sub-item' },
  { id: 'quantityDisplay', header: 'Quantity', row: (r) => r.quantity, subItem: (s) => s.quantity },
  { id: 'quantityDisplay', header: 'Unit', row: (r) => r.unit, subItem: (s) => s.unit },
  { id: 'unitPrice', header: 'Unit Price', row: (r) => r.unitPrice, subItem: (s) => s.unitPrice },
  { id: 'wastePercent', header: 'Waste %', row: (r) => r.wastePercent, subItem: () => '' },
  { id: 'markupPercent', header: 'Markup %', row: (r) => r.markupPercent, subItem: () => '' },
  { id: 'grandTotal', header: 'Total', row: (r) => r.grandTotal, subItem: (s) => s.total },
];

function cellText(value: Cell): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return '';
    return String(Number.isInteger(value) ? value : roundCents(value));
  }
  // A text that a spreadsheet would run as a formula is written as text.
  return looksLikeFormula(value) ? `'${value}` : value;
}

function quoted(text: string): string {
  return /[",\n\r;]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The file's text without the byte order mark. */
export function estimateCsvText(rows: readonly EstimateRow[], columnIds: readonly string[]): string {
  const columns = CSV_COLUMNS.filter((c) => columnIds.includes(c.id));
  const line = (cells: Cell[]) => cells.map((c) => quoted(cellText(c))).join(',');
  const lines = [columns.map((c) => quoted(c.header)).join(',')];
  for (const row of rows) {
    lines.push(line(columns.map((c) => c.row(row))));
    for (const sub of row.subItems ?? []) lines.push(line(columns.map((c) => c.subItem(sub, row))));
  }
  return lines.join('\n');
}

export const CSV_BOM = '\uFEFF';

/** What writing the file goes through; tests hand in fakes. */
export interface CsvWriteDeps {
  save(options: { defaultPath: string; filters: { name: string; extensions: string[] }[] }): Promise<string | null>;
  writeTextFile(path: string, contents: string): Promise<void>;
  /** Offers the content as a download of the web view. */
  download(content: string, type: string, fileName: string): void;
  alert(text: string): void;
}

export type CsvOutcome = 'written' | 'cancelled' | 'downloaded' | 'empty';

export async function exportEstimateCsv(rows: readonly EstimateRow[], columnIds: readonly string[], fileName = 'estimates.csv', deps: CsvWriteDeps): Promise<CsvOutcome> {
  if (rows.length === 0) {
    deps.alert('No estimates to export.');
    return 'empty';
  }
  const content = CSV_BOM + estimateCsvText(rows, columnIds);
  try {
    const path = await deps.save({ defaultPath: fileName, filters: [{ name: 'CSV File', extensions: ['csv'] }] });
    if (!path) return 'cancelled';
    await deps.writeTextFile(path, content);
    return 'written';
  } catch (error) {
    console.warn('[Estimate] saving the CSV failed, offering it as a download:', error);
    deps.download(content, 'text/csv;charset=utf-8;', fileName);
    return 'downloaded';
  }
}
