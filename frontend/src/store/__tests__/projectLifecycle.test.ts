import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serializeProjectFile } from '../../project/projectFile';
import type { Project } from '../../project/types';
import { hasUnsavedFileChanges } from '../projectSlice';
import { fakeStore, openFileAnswer, type FakeStoreOptions } from './fakeStore';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const flush = () => new Promise((r) => setTimeout(r, 0));

function withProject(options: FakeStoreOptions = {}) {
  const t = fakeStore(options);
  t.store.getState().createProject('Job');
  return { ...t, state: () => t.store.getState() };
}

describe('adding PDFs', () => {
  it('names pages from the outline, then from text for pages still unnamed, keeping a rename made meanwhile', async () => {
    let finishIngest: (v: unknown) => void = () => {};
    const t = withProject({
      answers: {
        open_file: () => openFileAnswer(3),
        get_pdf_outline: () => [
          { title: 'Cover', page_idx: 0 },
          { title: 'Second title', page_idx: 0 },
          { title: 'Nowhere', page_idx: null },
        ],
        ingest_file: () => new Promise((r) => (finishIngest = r)),
      },
    });
    const result = await t.state().uploadPdfs([{ path: '/plans/a.pdf', name: 'a.pdf' }]);
    expect(result.ok).toBe(true);
    const id = t.state().currentProject!.pdfs[0].id;
    expect(t.state()).toMatchObject({ currentPageId: `${id}:0`, isUploadingPdfs: false, pdfOpenStates: { [id]: 'open' } });
    expect(t.state().currentProject!.pdfs[0]).toMatchObject({ name: 'a.pdf', pageCount: 3, path: '/plans/a.pdf', ingestionStatus: 'processing', url: `korvanel://localhost/page/${id}` });
    t.state().renamePage(`${id}:2`, 'Renamed by hand');
    finishIngest({
      pages: [
        { page_index: 0, text: 'A-000 COVER' },
        { page_index: 1, text: 'ab\n  A-101 Floor Plan  \nmore' },
        { page_index: 2, text: 'E-1 Electrical' },
      ],
    });
    await flush();
    const names = Object.fromEntries(Object.entries(t.state().currentProject!.pageMetadata).map(([k, v]) => [k.split(':')[1], v.name]));
    expect(names).toEqual({ 0: 'Cover', 1: 'A-101 Floor Plan', 2: 'Renamed by hand' });
    expect(t.state().currentProject!.pdfs[0].ingestionStatus).toBe('completed');
  });

  it('a failed open adds none of the call and names the file', async () => {
    const t = withProject({ answers: { open_file: (a) => (String(a.path).includes('bad') ? Promise.reject('not a PDF') : openFileAnswer(2)), get_pdf_outline: () => [] } });
    const result = await t.state().uploadPdfs([{ path: '/p/good.pdf', name: 'good.pdf' }, { path: '/p/bad.pdf', name: 'bad.pdf' }]);
    expect(result).toEqual({ ok: false, file: 'bad.pdf', error: 'not a PDF' });
    expect(t.state().currentProject!.pdfs).toEqual([]);
    expect(t.state().isUploadingPdfs).toBe(false);
  });
});

describe('removing PDFs and pages', () => {
  it('moves off a removed PDF or hidden page to the next one left', async () => {
    const t = withProject({ answers: { open_file: () => openFileAnswer(3), get_pdf_outline: () => [], ingest_file: () => ({ pages: [] }) } });
    await t.state().uploadPdfs([{ path: '/a.pdf' }, { path: '/b.pdf' }]);
    const [a, b] = t.state().currentProject!.pdfs.map((p) => p.id);
    t.state().setCurrentPageId(`${a}:1`);
    t.state().deletePage(a, 0);
    t.state().deletePage(a, 1);
    expect(t.state().currentPageId).toBe(`${a}:2`);
    t.state().deletePdf(a);
    expect(t.state().currentPageId).toBe(`${b}:0`);
    t.state().deletePdf(b);
    expect(t.state()).toMatchObject({ currentPageId: null, currentProject: { pdfs: [] } });
  });
});

describe('saving', () => {
  it.each([
    ['cancelled', null, false, []],
    ['written', '/jobs/Job.kvn', true, ['save_project_bundle']],
  ] as const)('a save %s', async (_name, answer, saved, commands) => {
    const t = withProject({ saveAnswer: answer });
    t.calls.length = 0;
    expect(await t.state().saveProjectAs()).toBe(saved);
    expect(t.calls.map((c) => c.command)).toEqual(commands);
    expect(t.state()).toMatchObject({ isSaving: false, projectFilePath: answer });
  });

  it('proposes the project name as one file name, a "/" in it made a "-"', async () => {
    const t = fakeStore({ saveAnswer: null });
    t.store.getState().createProject('Building C / Level 3');
    await t.store.getState().saveProjectAs();
    expect(t.saveDialogs).toEqual([{ defaultPath: 'Building C - Level 3.kvn', filters: [{ name: 'Korvanel Project', extensions: ['kvn'] }] }]);
  });

  it('never reports success while a PDF source is missing', async () => {
    const t = fakeStore({
      saveAnswer: '/jobs/x.kvn',
      answers: {
        load_project_bundle: () =>
          JSON.stringify({ version: '1.0', project: { id: 'p', name: 'P', pdfs: [{ id: 'd', name: 'gone.pdf', pageCount: 1, fileSize: 0, path: '/tmp/gone.pdf', url: '' }], markups: {}, pageMetadata: {}, createdAt: '', updatedAt: '' } }),
        open_file: () => Promise.reject('No such file'),
      },
    });
    await t.store.getState().openProjectByPath('/jobs/x.kvn');
    await flush();
    expect(t.store.getState().pdfOpenStates).toEqual({ d: 'failed' });
    await expect(t.store.getState().saveProjectToFile()).rejects.toThrow('"gone.pdf" is missing: /tmp/gone.pdf');
    expect(t.calls.map((c) => c.command)).not.toContain('save_project_bundle');
  });

  it('creating a project always empties the native markup store', () => {
    const t = fakeStore();
    t.store.getState().createProject('Fresh');
    expect(t.calls).toEqual([{ command: 'markup_bulk_load', args: { markups: {} } }]);
  });
});

describe('reopening from the in-app store', () => {
  it('re-extracts PDFs whose temporary copies are gone from the project file, and knows that file again', async () => {
    const fileText = (pdfPath: string) =>
      JSON.stringify({ version: '1.0', project: { id: '11111111-1111-4111-8111-111111111111', name: 'P', pdfs: [{ id: 'd', name: 'a.pdf', pageCount: 1, fileSize: 0, path: pdfPath, url: '' }], markups: {}, pageMetadata: {}, createdAt: '', updatedAt: '' } });
    let extractedTo = '/tmp/first/a.pdf';
    const t = fakeStore({
      answers: {
        load_project_bundle: () => fileText(extractedTo),
        open_file: (a) => (a.path === extractedTo ? openFileAnswer(1) : Promise.reject(`No such file: ${String(a.path)}`)),
      },
    });
    await t.store.getState().openProjectByPath('/jobs/p.kvn');
    await flush();
    await new Promise((r) => setTimeout(r, 1100));
    await t.persistence.whenIdle();
    t.store.getState().createProject('Other');
    extractedTo = '/tmp/second/a.pdf'; // after a restart the first copy is gone
    await t.store.getState().loadProject('11111111-1111-4111-8111-111111111111');
    expect(t.store.getState()).toMatchObject({ projectFilePath: '/jobs/p.kvn', pdfOpenStates: { d: 'open' }, currentProject: { pdfs: [{ path: '/tmp/second/a.pdf' }] } });
    expect(JSON.parse(serializeProjectFile(t.store.getState().currentProject!)).project.projectFilePath).toBeUndefined();
  });
});

describe('a project file and the in-app copy of the same project', () => {
  const ID = '22222222-2222-4222-8222-222222222222';
  const base = (updatedAt: string, markups: Project['markups'], pdfPath: string): Project => ({
    id: ID,
    name: 'Clinic',
    pdfs: [{ id: 'd', name: 'a.pdf', pageCount: 1, fileSize: 0, path: pdfPath, url: '' }],
    markups,
    pageMetadata: {},
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt,
  });
  const drawn = { 'd:0': [{ id: 'm', type: 'count' as const, pageId: 'd:0', paths: [[{ x: 1, y: 1 }]], properties: {} }] };

  it.each([
    ['a newer copy is kept, with the PDF sources the file brought', '2026-03-01T00:00:00.000Z', true],
    ['an older copy gives way to the file', '2026-01-15T00:00:00.000Z', false],
    ['a copy whose time does not read gives way to the file', 'yesterday', false],
    ['no copy: the file opens', null, false],
  ] as const)('%s', async (_label, copyTime, keepsCopy) => {
    const notify = { error: vi.fn(), warning: vi.fn() };
    const file = base('2026-02-01T00:00:00.000Z', {}, '/tmp/extracted/a.pdf');
    const t = fakeStore({ notify, answers: { load_project_bundle: () => serializeProjectFile(file), open_file: () => openFileAnswer(1) } });
    if (copyTime) t.persistence.queueSave(base(copyTime, drawn, '/tmp/old-extract/a.pdf'));
    await t.store.getState().openProjectByPath('/jobs/clinic.kvn');
    const opened = t.store.getState().currentProject!;
    expect(opened.markups).toEqual(keepsCopy ? drawn : {});
    expect(opened).toMatchObject({ projectFilePath: '/jobs/clinic.kvn', fileUpdatedAt: file.updatedAt, pdfs: [{ path: '/tmp/extracted/a.pdf' }] });
    expect(hasUnsavedFileChanges(opened)).toBe(keepsCopy);
    expect(notify.warning).toHaveBeenCalledTimes(keepsCopy ? 1 : 0);
    await t.persistence.flush();
    expect((await t.persistence.loadProject(ID))?.markups).toEqual(keepsCopy ? drawn : {});
  });

  it.each([
    ['from the in-app store', (t: ReturnType<typeof fakeStore>) => t.store.getState().loadProject(ID)],
    ['from its file', (t: ReturnType<typeof fakeStore>) => t.store.getState().openProjectByPath('/jobs/clinic.kvn')],
  ])('a project left in the middle of drawing reopens %s without the markup begun, keeping every drawn one', async (_road, open) => {
    const begun = { id: 'begun', type: 'area' as const, pageId: 'd:0', paths: [], properties: { value: 0 } };
    const left = base('2026-02-01T00:00:00.000Z', { 'd:0': [...drawn['d:0'], begun] }, '/tmp/extracted/a.pdf');
    const t = fakeStore({ answers: { load_project_bundle: () => serializeProjectFile(left), open_file: () => openFileAnswer(1) } });
    t.persistence.queueSave(left);
    await t.persistence.flush();
    await open(t);
    expect(t.store.getState().currentProject?.markups).toEqual(drawn);
    const bulk = t.calls.filter((c) => c.command === 'markup_bulk_load').map((c) => c.args);
    expect(bulk.length).toBeGreaterThan(0);
    expect(JSON.stringify(bulk)).not.toContain('begun');
  });

  it('a file whose counts opening joins is still older than a newer copy', async () => {
    const split = { 'd:0': [{ id: 'k', type: 'count' as const, pageId: 'd:0', paths: [[{ x: 1, y: 1 }], [{ x: 2, y: 2 }]], properties: { count: 2 } }] };
    // Both before the store's clock: the join stamps the opened state with a time later than either.
    const file = base('2025-11-01T00:00:00.000Z', split, '/tmp/extracted/a.pdf');
    const t = fakeStore({ answers: { load_project_bundle: () => serializeProjectFile(file), open_file: () => openFileAnswer(1) } });
    t.persistence.queueSave(base('2025-12-01T00:00:00.000Z', drawn, '/tmp/old-extract/a.pdf'));
    await t.store.getState().openProjectByPath('/jobs/clinic.kvn');
    expect(t.store.getState().currentProject).toMatchObject({ markups: drawn, fileUpdatedAt: file.updatedAt });
  });

  it('a save makes the file hold the project; a change after it does not', async () => {
    const t = withProject({ saveAnswer: '/jobs/Job.kvn' });
    expect(hasUnsavedFileChanges(t.state().currentProject)).toBe(true);
    await t.state().saveProjectAs();
    expect(hasUnsavedFileChanges(t.state().currentProject)).toBe(false);
    t.state().renamePage('d:0', 'Ground floor');
    expect(hasUnsavedFileChanges(t.state().currentProject)).toBe(true);
  });

  it.each([
    ['a save that fails', { saveAnswer: '/read-only/Job.kvn', answers: { save_project_bundle: () => Promise.reject('Permission denied') } }, (t: ReturnType<typeof withProject>) => t.state().saveProjectAs(), 'Failed to save project'],
    ['a file that is not a project', { answers: { load_project_bundle: () => 'just some notes' } }, (t: ReturnType<typeof withProject>) => t.state().openProjectByPath('/jobs/notes.kvn'), 'Failed to open project file'],
  ] as const)('%s is shown to the user', async (_label, options, act, title) => {
    const notify = { error: vi.fn(), warning: vi.fn() };
    const t = withProject({ ...options, notify });
    await act(t);
    expect(notify.error).toHaveBeenCalledWith(title, expect.any(String));
    expect(t.state()).toMatchObject({ isSaving: false, isLoadingProject: false, currentProject: { name: 'Job' } });
  });
});
