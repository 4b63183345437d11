import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { normalizePath, planExport, refusedOutput, type ExportChoices } from '../exportRequest';

const pdf = (id: string, path: string, url = `korvanel://localhost/${id}`) => ({ id, name: `${id}.pdf`, pageCount: 10, fileSize: 0, path, url });
const project: Project = {
  id: 'p',
  name: 'Job',
  pdfs: [pdf('a', '/plans/a.pdf'), pdf('b', '/plans/b.pdf'), pdf('m', '', 'blob:abc')],
  markups: { 'a:0': [], 'b:3': [{ id: 'x', type: 'count', pageId: 'b:3', paths: [[{ x: 1, y: 1 }]], properties: {} }] },
  pageMetadata: {},
  createdAt: '',
  updatedAt: '',
};
const choices: ExportChoices = { pageMode: 'current', rangeText: '', includeAnnotations: true, includeAreaLabels: true, overlayLegend: true };
const plan = (pageId: string | null, over: Partial<ExportChoices> = {}) => planExport(project, pageId, { ...choices, ...over }, () => 1, 'imperial');

describe('planExport', () => {
  it('exports the second PDF\'s current page with only its own markups', () => {
    expect(plan('b:3')).toEqual({
      ok: true,
      value: { sourcePath: '/plans/b.pdf', pageIndices: [3], markups: { 'b:3': project.markups['b:3'] }, legend: null, includeAreaLabels: true },
    });
  });

  it.each([
    [null, {}, 'No active page found'],
    ['zz:0', {}, 'Source PDF not found in project'],
    ['m:0', {}, 'Cannot export from memory-only PDF. Please save the project first or ensure the original file is accessible.'],
    ['a:0', { pageMode: 'custom' as const, rangeText: '5-3' }, 'No valid pages in the range'],
  ])('%j fails with %j', (pageId, over, error) => {
    expect(plan(pageId, over)).toEqual({ ok: false, error });
  });
});

describe('refusedOutput', () => {
  it.each([
    ['/out/export.pdf', null],
    ['/plans/a.pdf', 'The output file is the source PDF; choose another file name'],
    ['/plans/./x/../a.pdf', 'The output file is the source PDF; choose another file name'],
    ['//plans//b.pdf', 'The output file is a PDF open in this project; choose another file name'],
    ['/plans/a.pdf.pdf', null],
  ])('%j', (output, expected) => {
    expect(refusedOutput(output, '/plans/a.pdf', project)).toBe(expected);
  });

  it.each([
    ['C:\\plans\\a.pdf', 'C:/plans/a.pdf'],
    ['/a/b/../../..', '/'],
    ['a/../../b', '../b'],
  ])('normalizes %j to %j', (path, expected) => {
    expect(normalizePath(path)).toBe(expected);
  });
});
