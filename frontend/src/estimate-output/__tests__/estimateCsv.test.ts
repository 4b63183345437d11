import { describe, expect, it, vi } from 'vitest';
import { estimateCsvText, exportEstimateCsv, type CsvWriteDeps } from '../estimateCsv';
import { estimateRow } from './estimateRowFixture';

const ALL = ['group', 'name', 'type', 'quantityDisplay', 'unitPrice', 'wastePercent', 'markupPercent', 'grandTotal'];
const HEADER = 'Group,Name,Type,Quantity,Unit,Unit Price,Waste %,Markup %,Total';

describe('estimateCsvText', () => {
  const cases: { name: string; fields: Parameters<typeof estimateRow>[0]; line: string }[] = [
    { name: 'plain row, integers as such', fields: { id: 'a', group: 'Walls', name: 'Drywall', quantity: 7, unit: 'sf', unitPrice: 2, wastePercent: 10, markupPercent: 5, grandTotal: 16 }, line: 'Walls,Drywall,area,7,sf,2,10,5,16' },
    { name: 'fractions rounded to 2 decimals, shortest form', fields: { id: 'b', quantity: 12.3456, unitPrice: 2.5, grandTotal: 30.864 }, line: 'Ungrouped,Item,area,12.35,sf,2.5,0,0,30.86' },
    { name: 'halves go up', fields: { id: 'c', quantity: 0.125, unitPrice: -0.125, grandTotal: 2.675 }, line: 'Ungrouped,Item,area,0.13,sf,-0.12,0,0,2.68' },
    { name: 'non-finite numbers are empty', fields: { id: 'd', quantity: Infinity, unitPrice: NaN, grandTotal: -Infinity }, line: 'Ungrouped,Item,area,,sf,,0,0,' },
    { name: 'comma quoted', fields: { id: 'e', name: 'Wall, north' }, line: 'Ungrouped,"Wall, north",area,1,sf,0,0,0,0' },
    { name: 'double quote doubled', fields: { id: 'f', name: '2" pipe' }, line: 'Ungrouped,"2"" pipe",area,1,sf,0,0,0,0' },
    { name: 'semicolon quoted', fields: { id: 'g', name: 'a;b' }, line: 'Ungrouped,"a;b",area,1,sf,0,0,0,0' },
    { name: 'line feed and carriage return quoted', fields: { id: 'h', name: 'one\ntwo', group: 'x\ry' }, line: '"x\ry","one\ntwo",area,1,sf,0,0,0,0' },
    { name: 'formula-like text gets a leading apostrophe', fields: { id: 'i', name: '=HYPERLINK("x")', group: '+1', unit: '-u', type: '@t' }, line: "'+1,\"'=HYPERLINK(\"\"x\"\")\",'@t,1,'-u,0,0,0,0" },
    { name: 'a leading tab or carriage return counts as formula-like too', fields: { id: 'k', name: '\t=1+1', group: '\r=2' }, line: "\"'\r=2\",'\t=1+1,area,1,sf,0,0,0,0" },
    { name: 'negative numbers stay numbers', fields: { id: 'j', grandTotal: -5 }, line: 'Ungrouped,Item,area,1,sf,0,0,0,-5' },
  ];
  it.each(cases)('$name', ({ fields, line }) => {
    expect(estimateCsvText([estimateRow(fields)], ALL)).toBe(`${HEADER}\n${line}`);
  });

  it('columns follow the table order whatever order the ids come in; quantityDisplay writes Quantity and Unit', () => {
    const rows = [estimateRow({ id: 'a', group: 'G', name: 'N', quantity: 3, unit: 'lf', unitPrice: 1.5, grandTotal: 4.5 })];
    expect(estimateCsvText(rows, ['grandTotal', 'name', 'unitPrice', 'quantityDisplay', 'group'])).toBe('Group,Name,Quantity,Unit,Unit Price,Total\nG,N,3,lf,1.5,4.5');
  });

  it('sub-item lines follow their row, in row order, with no line end after the last', () => {
    const rows = [
      estimateRow({ id: 'a', group: 'Walls', name: 'Board', quantity: 7, unit: 'sf', unitPrice: 1.25, grandTotal: 120.68,
        subItems: [
          { name: 'Screws', quantity: 2, unit: 'box', unitPrice: 9.49, total: 18.98 },
          { name: 'Tape', quantity: 1 / 3, unit: '', unitPrice: 7.99, total: 2.6633 },
        ] }),
      estimateRow({ id: 'b', group: 'Floors', name: 'Tile', quantity: 1, grandTotal: 1 }),
    ];
    expect(estimateCsvText(rows, ALL)).toBe([
      HEADER,
      'Walls,Board,area,7,sf,1.25,0,0,120.68',
      'Walls,  ↳ Screws,Sub-item,2,box,9.49,,,18.98',
      'Walls,  ↳ Tape,Sub-item,0.33,,7.99,,,2.66',
      'Floors,Tile,area,1,sf,0,0,0,1',
    ].join('\n'));
  });
});

describe('exportEstimateCsv', () => {
  function deps(overrides: Partial<CsvWriteDeps> = {}) {
    const written: { path: string; contents: string }[] = [];
    const d: CsvWriteDeps = {
      save: vi.fn(async () => '/out/job.csv'),
      writeTextFile: vi.fn(async (path: string, contents: string) => void written.push({ path, contents })),
      download: vi.fn(),
      alert: vi.fn(),
      ...overrides,
    };
    return { d, written };
  }
  const rows = [estimateRow({ id: 'a', name: 'Wall', grandTotal: 3 })];

  it('writes the BOM and the text to the chosen path, proposing the name with the CSV filter', async () => {
    const { d, written } = deps();
    expect(await exportEstimateCsv(rows, ['name', 'grandTotal'], 'Job_Estimates.csv', d)).toBe('written');
    expect(d.save).toHaveBeenCalledWith({ defaultPath: 'Job_Estimates.csv', filters: [{ name: 'CSV File', extensions: ['csv'] }] });
    expect(written).toEqual([{ path: '/out/job.csv', contents: '\uFEFFName,Total\nWall,3' }]);
    const bytes = new TextEncoder().encode(written[0].contents);
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  });

  it('no rows: the alert and nothing else', async () => {
    const { d } = deps();
    expect(await exportEstimateCsv([], ['name'], undefined, d)).toBe('empty');
    expect(d.alert).toHaveBeenCalledWith('No estimates to export.');
    expect(d.save).not.toHaveBeenCalled();
  });

  it('a cancelled dialog writes nothing; a failed write offers the download under the file name', async () => {
    const cancelled = deps({ save: vi.fn(async () => null) });
    expect(await exportEstimateCsv(rows, ['name'], undefined, cancelled.d)).toBe('cancelled');
    expect(cancelled.d.writeTextFile).not.toHaveBeenCalled();
    expect(cancelled.d.download).not.toHaveBeenCalled();

    const failing = deps({ writeTextFile: vi.fn(async () => Promise.reject('denied')) });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await exportEstimateCsv(rows, ['name'], undefined, failing.d)).toBe('downloaded');
    expect(failing.d.download).toHaveBeenCalledWith('\uFEFFName\nWall', 'text/csv;charset=utf-8;', 'estimates.csv');
  });
});
