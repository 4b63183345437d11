import { describe, expect, it, vi } from 'vitest';
import type { Project } from '../../project/types';
import type { AppState } from '../../store/types';
import { defaultPageScale } from '../../units/pageScale';
import type { ExportChoices } from '../exportRequest';
import { runExport } from '../runExport';

const project: Project = {
  id: 'p',
  name: 'Tower',
  pdfs: [{ id: 'a', name: 'a.pdf', pageCount: 10, fileSize: 0, path: '/plans/a.pdf', url: '' }],
  markups: {},
  pageMetadata: {},
  createdAt: '',
  updatedAt: '',
};
const state = {
  currentProject: project,
  currentPageId: 'a:2',
  preferences: { measurementSystem: 'imperial' },
  getPageScale: () => defaultPageScale('imperial'),
} as unknown as AppState;
const choices: ExportChoices = { pageMode: 'custom', rangeText: '1-3, 5', includeAnnotations: true, includeAreaLabels: true, overlayLegend: true };

describe('runExport', () => {
  it('asks for "<project>_Export.pdf" and sends the planned pages to export_pdf', async () => {
    const invoke = vi.fn(async () => null);
    const askOutput = vi.fn(async () => '/out/tower.pdf');
    expect(await runExport(state, choices, { askOutput, invoke })).toEqual({ kind: 'written', path: '/out/tower.pdf' });
    expect(askOutput).toHaveBeenCalledWith('Tower_Export.pdf');
    expect(invoke).toHaveBeenCalledWith('export_pdf', {
      sourcePath: '/plans/a.pdf',
      outputPath: '/out/tower.pdf',
      pageIndices: [0, 1, 2, 4],
      markups: {},
      legend: null,
      includeAreaLabels: true,
    });
  });

  it.each([
    ['a cancelled dialog', null, choices, { kind: 'cancelled' }],
    ['an empty range', '/out/x.pdf', { ...choices, rangeText: '0, 11' }, { kind: 'failed', error: 'No valid pages in the range' }],
    ['the source as output', '/plans/./a.pdf', choices, { kind: 'failed', error: 'The output file is the source PDF; choose another file name' }],
  ])('%s writes nothing', async (_name, answer, c, outcome) => {
    const invoke = vi.fn(async () => null);
    expect(await runExport(state, c, { askOutput: async () => answer, invoke })).toEqual(outcome);
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ['the native failure text as it is', 'PDF operation failed: Failed to save PDF: No space left on device', 'PDF operation failed: Failed to save PDF: No space left on device'],
    ['a fault of this side as a plain sentence', new TypeError("Cannot read properties of undefined (reading 'x')"), 'Something went wrong while preparing the export (details are in the log).'],
  ])('reports %s', async (_name, rejection, error) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const outcome = await runExport(state, choices, { askOutput: async () => '/out/x.pdf', invoke: () => Promise.reject(rejection) });
    expect(outcome).toEqual({ kind: 'failed', error });
    expect(logged).toHaveBeenCalledTimes(typeof rejection === 'string' ? 0 : 1);
    logged.mockRestore();
  });
});
