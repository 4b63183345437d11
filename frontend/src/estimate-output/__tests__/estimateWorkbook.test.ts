import ExcelJS from 'exceljs';
import { describe, expect, it, vi } from 'vitest';
import type { EstimateData, EstimateItem } from '../estimateData';
import { exportEstimateWorkbook, logoExtent, MONEY_FORMAT, type WorkbookDeps } from '../estimateWorkbook';

const PNG_1X1 = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
const LOGO_DIR = '/data/estimate-assets';

function deps(files: Record<string, Uint8Array> = {}) {
  const written = new Map<string, Uint8Array>();
  const d: WorkbookDeps = {
    logoDir: async () => LOGO_DIR,
    readFile: async (p) => {
      if (!files[p]) throw new Error(`no file ${p}`);
      return files[p];
    },
    writeFile: async (p, bytes) => void written.set(p, bytes),
    now: () => new Date('2026-03-05T12:00:00Z'),
  };
  return { d, written };
}

const item = (description: string, group: string, quantity: number, price: number, total: number): EstimateItem => ({ description, quantity, quantityDisplay: String(quantity), price, total, group, unit: 'EA' });

function data(patch: Partial<EstimateData> = {}): EstimateData {
  return {
    company: { name: 'Acme Co', address: '1 Main', city: 'Town', state: 'NY', zip: '10001', phone: '555-0123', taxPercent: 8 },
    job: { estimateNumber: 'EST-42', date: '2026-03-05', clientName: '', clientCompany: 'Client Co', clientAddress: '9 Side St', clientCity: 'Ville', clientState: 'CA', clientZip: '90001', description: 'Paint the hall' },
    items: [item('Wall', 'A', 10, 9.5, 100), item('=HYPERLINK("http://x")', 'B', 5, 10, 50), item('Trim', 'A', 2, 1.25, 2.5)],
    totals: { itemsSubtotal: 147.5, adjustments: 5, tax: 12.2, grandTotal: 164.7 },
    ...patch,
  };
}

async function readBack(d: EstimateData, files: Record<string, Uint8Array> = {}) {
  const { d: io, written } = deps(files);
  await exportEstimateWorkbook(d, '/out/e.xlsx', io);
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(written.get('/out/e.xlsx')!.buffer as ArrayBuffer);
  return { wb, ws: wb.getWorksheet('Estimate')! };
}

describe('estimate workbook', () => {
  it('layout: widths, merges, header block, table header style', async () => {
    const { wb, ws } = await readBack(data());
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Estimate']);
    expect(wb.creator).toBe('Acme Co');
    expect([1, 2, 3, 4, 5, 6].map((c) => ws.getColumn(c).width)).toEqual([5, 45, 15, 15, 15, 5]);
    const merges = (ws.model as unknown as { merges: string[] }).merges;
    expect(merges).toEqual(expect.arrayContaining(['B2:C3', 'D2:E2', 'D3:E3', 'D4:E4', 'B12:E13']));
    expect(ws.getCell('B2').value).toBe('ESTIMATE');
    expect(ws.getCell('B2').font).toMatchObject({ size: 24, bold: true, color: { argb: 'FF333333' } });
    expect(ws.getCell('D2').value).toBe('Acme Co');
    expect(ws.getCell('D3').value).toBe('1 Main, Town, NY 10001');
    expect(ws.getCell('D4').value).toBe('555-0123');
    expect(ws.getCell('B7').value).toBe('Client Co');
    expect(ws.getCell('B9').value).toBe('Ville, CA 90001');
    expect([ws.getCell('E6').value, ws.getCell('E7').value]).toEqual(['EST-42', '2026-03-05']);
    expect(ws.getCell('B12').value).toBe('Paint the hall');
    const header = ws.getRow(15);
    expect([2, 3, 4, 5].map((c) => header.getCell(c).value)).toEqual(['DESCRIPTION', 'QTY', 'UNIT PRICE', 'TOTAL']);
    expect(header.getCell(2).fill).toMatchObject({ pattern: 'solid', fgColor: { argb: 'FF333333' } });
    expect(header.getCell(3).font).toMatchObject({ bold: true, color: { argb: 'FFFFFFFF' } });
    expect(header.getCell(3).alignment).toMatchObject({ horizontal: 'right' });
  });

  it('groups A, B, A give three group rows; stripes on even items; money format; a formula-like name stays text', async () => {
    const { ws } = await readBack(data());
    const col = (c: number, from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => ws.getRow(from + i).getCell(c).value);
    expect(col(2, 16, 21)).toEqual(['A', 'Wall', 'B', '=HYPERLINK("http://x")', 'A', 'Trim']);
    expect(ws.getCell('B16').fill).toMatchObject({ fgColor: { argb: 'FFEEEEEE' } });
    expect(ws.getCell('B16').font).toMatchObject({ bold: true, size: 10, color: { argb: 'FF666666' } });
    expect(ws.getCell('B19').type).toBe(ExcelJS.ValueType.String);
    expect(ws.getCell('E17').numFmt).toBe(MONEY_FORMAT);
    expect(ws.getCell('E17').value).toBe(100);
    expect(ws.getCell('B17').fill).toMatchObject({ fgColor: { argb: 'FFF9F9F9' } });
    expect(JSON.stringify(ws.getCell('B19').fill ?? {})).not.toContain('FFF9F9F9');
    expect(ws.getCell('B21').fill).toMatchObject({ fgColor: { argb: 'FFF9F9F9' } });
    expect(ws.getCell('C19').border).toMatchObject({ bottom: { style: 'thin', color: { argb: 'FFDDDDDD' } } });
  });

  it.each([
    { name: 'with tax: subtotal, tax label with the rate, total', tax: 12.2, rate: 8.5, rows: [['SUBTOTAL:', 152.5], ['TAX (8.5%):', 12.2], ['TOTAL:', 164.7]] },
    { name: 'without tax: only the total', tax: 0, rate: 8.5, rows: [['TOTAL:', 164.7]] },
  ])('$name', async ({ tax, rate, rows }) => {
    const d = data();
    const { ws } = await readBack({ ...d, company: { ...d.company, taxPercent: rate }, totals: { ...d.totals, tax } });
    const first = 23; // items end at row 21, then one empty row
    expect(rows.map((_, i) => [ws.getCell(first + i, 4).value, ws.getCell(first + i, 5).value])).toEqual(rows);
    expect(ws.getCell(first + rows.length, 4).value).toBeNull();
    expect(ws.getCell(first, 5).numFmt).toBe(MONEY_FORMAT);
  });

  it.each([
    [600, 200, { width: 150, height: 50 }],
    [100, 100, { width: 55, height: 55 }],
    [undefined, 100, { width: 150, height: 55 }],
    [0, 100, { width: 150, height: 55 }],
  ])('logo %s x %s is placed at %j', (w, h, extent) => {
    expect(logoExtent(w, h)).toEqual(extent);
  });

  it('a logo inside the logo folder is placed at B2 and the title moves to B5; one outside it is left out', async () => {
    const logo = `${LOGO_DIR}/company-logo.png`;
    const d = data();
    const placed = await readBack({ ...d, company: { ...d.company, logoPath: logo, logoWidth: 600, logoHeight: 200 } }, { [logo]: PNG_1X1 });
    const images = placed.ws.getImages();
    expect(images).toHaveLength(1);
    expect(images[0].range.tl).toMatchObject({ nativeCol: 1, nativeRow: 1 });
    expect((images[0].range as unknown as { ext: unknown }).ext).toEqual({ width: 150, height: 50 });
    expect(placed.ws.getCell('B5').value).toBe('ESTIMATE');

    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const outside of ['/home/u/pic.png', `${LOGO_DIR}/../pic.png`, `${LOGO_DIR}-x/pic.png`]) {
      const left = await readBack({ ...d, company: { ...d.company, logoPath: outside } }, { [outside]: PNG_1X1 });
      expect(left.ws.getImages()).toHaveLength(0);
      expect(left.ws.getCell('B2').value).toBe('ESTIMATE');
    }
    expect(spy.mock.calls.every((c) => c[0] === 'Failed to add company logo to Excel estimate:')).toBe(true);
  });

  it('cuts texts longer than a cell holds, never inside a surrogate pair, and leaves the rest whole', async () => {
    // Excel's limit of characters in one cell.
    const CELL_TEXT_LIMIT = 32767;
    const d = data();
    const long = 'x'.repeat(CELL_TEXT_LIMIT + 10);
    const pairAtCut = 'y'.repeat(CELL_TEXT_LIMIT - 1) + '😀tail';
    const { ws } = await readBack({
      ...d,
      company: { ...d.company, name: long },
      job: { ...d.job, description: pairAtCut },
      items: [item(long, long, 1, 1, 1), item('Trim', 'A', 2, 1.25, 2.5)],
    });
    expect(ws.getCell('D2').value).toBe(long.slice(0, CELL_TEXT_LIMIT));
    expect(ws.getCell('B12').value).toBe('y'.repeat(CELL_TEXT_LIMIT - 1));
    expect(ws.getCell('B16').value).toBe(long.toUpperCase().slice(0, CELL_TEXT_LIMIT));
    expect(ws.getCell('B17').value).toBe(long.slice(0, CELL_TEXT_LIMIT));
    expect(ws.getCell('B19').value).toBe('Trim');
  });
});
