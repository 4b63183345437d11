// The estimate as a one-sheet workbook laid out like the printed estimate, cell by cell.
// Texts go in as plain strings, never formulas: a name such as "=HYPERLINK(...)" stays text.
import type ExcelJS from 'exceljs';
import { fs, path } from '../shell';
import type { EstimateData } from './estimateData';

export const MONEY_FORMAT = '"$"#,##0.00;[Red]-"$"#,##0.00';
const TITLE = 'FF333333';
const LABEL = 'FF666666';
const HEADER_FILL = 'FF333333';
const WHITE = 'FFFFFFFF';
const GROUP_FILL = 'FFEEEEEE';
const STRIPE_FILL = 'FFF9F9F9';
const GRID = 'FFDDDDDD';
/** The largest logo the estimate reads, as for the PDF. */
const LOGO_LIMIT = 10 * 1024 * 1024;

export interface WorkbookDeps {
  /** The folder a logo must lie in ("estimate-assets" in the application data folder). */
  logoDir(): Promise<string>;
  readFile(path: string): Promise<Uint8Array>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  now(): Date;
}

const SHELL_DEPS: WorkbookDeps = {
  logoDir: async () => `${(await path.appDataDir()).replace(/\/+$/, '')}/estimate-assets`,
  readFile: (p) => fs.readFile(p),
  writeFile: (p, bytes) => fs.writeFile(p, bytes),
  now: () => new Date(),
};

/** 150 x 55 at most, the aspect kept; 150 x 55 when a size is unknown. */
export function logoExtent(width: number | undefined, height: number | undefined): { width: number; height: number } {
  if (!width || !height || !(width > 0) || !(height > 0) || !Number.isFinite(width) || !Number.isFinite(height)) return { width: 150, height: 55 };
  const scale = Math.min(150 / width, 55 / height);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The logo's bytes when it lies inside the logo folder and is small enough; otherwise a rejection. */
async function readLogo(logoPath: string, deps: WorkbookDeps): Promise<Uint8Array> {
  const dir = (await deps.logoDir()).replace(/\/+$/, '');
  const parts = logoPath.split('/');
  if (parts.includes('..') || parts.includes('.') || !logoPath.startsWith(`${dir}/`)) throw new Error('Company logo must be stored inside the app data logo directory.');
  const bytes = await deps.readFile(logoPath);
  if (bytes.byteLength > LOGO_LIMIT) throw new Error('Company logo must be smaller than 10 MB.');
  return bytes;
}

const ITEM_BORDER: Partial<ExcelJS.Borders> = { left: { style: 'thin', color: { argb: GRID } }, right: { style: 'thin', color: { argb: GRID } }, bottom: { style: 'thin', color: { argb: GRID } } };

/** Styles of an item row's four cells: description, quantity, price and total. */
function itemStyles(stripe: boolean): Partial<ExcelJS.Style>[] {
  const base: Partial<ExcelJS.Style> = { border: ITEM_BORDER, ...(stripe ? { fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: STRIPE_FILL } } } : {}) };
  const money = { ...base, numFmt: MONEY_FORMAT, alignment: { horizontal: 'right' } } as Partial<ExcelJS.Style>;
  return [{ ...base, alignment: { horizontal: 'left' } }, { ...base, alignment: { horizontal: 'right' } }, money, money];
}
const STRIPED_ITEM = itemStyles(true);
const PLAIN_ITEM = itemStyles(false);

/** The most characters a spreadsheet cell holds; a longer text makes the file unreadable to Excel. */
const CELL_TEXT_LIMIT = 32767;

/** The text cut to what a cell holds, never between the two halves of a surrogate pair. */
function cellText(text: string): string {
  if (text.length <= CELL_TEXT_LIMIT) return text;
  const cut = text.slice(0, CELL_TEXT_LIMIT);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/** Every text of the sheet within a cell's limit: names, addresses and descriptions come from the user. */
function clipLongTexts(ws: ExcelJS.Worksheet): void {
  ws.eachRow((row) =>
    row.eachCell((cell) => {
      if (typeof cell.value === 'string' && cell.value.length > CELL_TEXT_LIMIT) cell.value = cellText(cell.value);
    }),
  );
}

const thin = (argb?: string): Partial<ExcelJS.Border> => (argb ? { style: 'thin', color: { argb } } : { style: 'thin' });
const fill = (argb: string): ExcelJS.Fill => ({ type: 'pattern', pattern: 'solid', fgColor: { argb } });

export async function buildEstimateWorkbook(data: EstimateData, deps: WorkbookDeps = SHELL_DEPS): Promise<ExcelJS.Workbook> {
  const { company, job, items, totals } = data;
  // Loaded on first use: the library is large and only this output needs it.
  const { default: Excel } = await import('exceljs');
  const wb = new Excel.Workbook();
  wb.creator = company.name || 'Korvanel';
  wb.created = deps.now();
  const ws = wb.addWorksheet('Estimate');
  ws.columns = [5, 45, 15, 15, 15, 5].map((width) => ({ width }));

  let logoPlaced = false;
  if (company.logoPath) {
    try {
      const bytes = await readLogo(company.logoPath, deps);
      const image = wb.addImage({ buffer: bytes as unknown as ExcelJS.Buffer, extension: 'png' });
      ws.addImage(image, { tl: { col: 1, row: 1 }, ext: logoExtent(company.logoWidth, company.logoHeight), editAs: 'oneCell' });
      logoPlaced = true;
    } catch (error) {
      console.error('Failed to add company logo to Excel estimate:', error);
    }
  }

  ws.mergeCells('B2:C3');
  const title = ws.getCell(logoPlaced ? 'B5' : 'B2');
  title.value = 'ESTIMATE';
  title.font = { size: 24, bold: true, color: { argb: TITLE } };
  title.alignment = { vertical: 'middle', horizontal: 'left' };

  for (const range of ['D2:E2', 'D3:E3', 'D4:E4']) ws.mergeCells(range);
  const cityLine = `${company.address}, ${company.city}, ${company.state} ${company.zip}`;
  const header: [string, string, Partial<ExcelJS.Font>][] = [
    ['D2', company.name, { bold: true, size: 14 }],
    ['D3', cityLine, {}],
    ['D4', company.phone, {}],
  ];
  for (const [at, value, font] of header) {
    const cell = ws.getCell(at);
    cell.value = value;
    cell.font = font;
    cell.alignment = { horizontal: 'right' };
  }

  const billTo = ws.getCell('B6');
  billTo.value = 'BILL TO:';
  billTo.font = { bold: true, color: { argb: LABEL } };
  const client = ws.getCell('B7');
  client.value = job.clientName || job.clientCompany || 'Client Name';
  client.font = { bold: true };
  ws.getCell('B8').value = job.clientAddress;
  ws.getCell('B9').value = `${job.clientCity}, ${job.clientState} ${job.clientZip}`;

  for (const [label, value, row] of [['Estimate #:', job.estimateNumber, 6], ['Date:', job.date, 7]] as const) {
    const l = ws.getCell(`D${row}`);
    l.value = label;
    l.font = { bold: true };
    const v = ws.getCell(`E${row}`);
    v.value = value;
    v.alignment = { horizontal: 'right' };
  }

  const jobLabel = ws.getCell('B11');
  jobLabel.value = 'JOB DESCRIPTION:';
  jobLabel.font = { bold: true, color: { argb: LABEL } };
  ws.mergeCells('B12:E13');
  const description = ws.getCell('B12');
  description.value = job.description;
  description.alignment = { vertical: 'top', wrapText: true };

  ['DESCRIPTION', 'QTY', 'UNIT PRICE', 'TOTAL'].forEach((label, i) => {
    const cell = ws.getRow(15).getCell(2 + i);
    cell.value = label;
    cell.font = { bold: true, color: { argb: WHITE } };
    cell.fill = fill(HEADER_FILL);
    cell.alignment = { horizontal: i === 0 ? 'left' : 'right' };
    cell.border = { top: thin(), left: thin(), bottom: thin(), right: thin() };
  });

  let row = 16;
  let previous: string | null = null;
  items.forEach((item, index) => {
    const group = item.group || 'Ungrouped';
    if (group !== previous) {
      ws.mergeCells(row, 2, row, 5);
      const cell = ws.getCell(row, 2);
      cell.value = group.toUpperCase();
      cell.font = { bold: true, size: 10, color: { argb: LABEL } };
      cell.fill = fill(GROUP_FILL);
      cell.alignment = { horizontal: 'left' };
      cell.border = { bottom: thin(GRID) };
      previous = group;
      row++;
    }
    const r = ws.getRow(row);
    const styles = index % 2 === 0 ? STRIPED_ITEM : PLAIN_ITEM;
    const values = [item.description, item.quantity, item.price, item.total ?? item.quantity * item.price];
    // One shared style object per kind of cell: the writer then serialises each kind once.
    values.forEach((value, i) => {
      const c = r.getCell(2 + i);
      c.value = value;
      c.style = styles[i];
    });
    row++;
  });

  row++;
  const totalRows: [string, number][] =
    totals.tax > 0
      ? [
          ['SUBTOTAL:', totals.itemsSubtotal + totals.adjustments],
          [`TAX (${company.taxPercent ?? 0}%):`, totals.tax],
          ['TOTAL:', totals.grandTotal],
        ]
      : [['TOTAL:', totals.grandTotal]];
  for (const [label, value] of totalRows) {
    const l = ws.getCell(row, 4);
    l.value = label;
    l.font = { bold: true };
    l.alignment = { horizontal: 'right' };
    const v = ws.getCell(row, 5);
    v.value = value;
    v.font = { bold: true };
    v.numFmt = MONEY_FORMAT;
    v.alignment = { horizontal: 'right' };
    row++;
  }
  clipLongTexts(ws);
  return wb;
}

/** Builds the workbook and writes its .xlsx bytes to the path; a failure other than the logo's rejects. */
export async function exportEstimateWorkbook(data: EstimateData, savePath: string, deps: WorkbookDeps = SHELL_DEPS): Promise<void> {
  const wb = await buildEstimateWorkbook(data, deps);
  const bytes = new Uint8Array(await wb.xlsx.writeBuffer());
  await deps.writeFile(savePath, bytes);
}
