import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serializeProjectFile } from '../../project/projectFile';
import { createProject } from '../../project/newProject';
import type { Project } from '../../project/types';
import { hasUnsavedFileChanges } from '../projectSlice';
import type { AppState } from '../types';
import { fakeStore, openFileAnswer } from './fakeStore';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const pdf = { id: 'pdf1', name: 'a.pdf', pageCount: 2, fileSize: 0, path: '/plans/a.pdf', url: '' };

describe('opening projects', () => {
  it('opens a project file: counts joined, listed in the in-app store, native side filled', async () => {
    const file: Project = {
      ...createProject('From file', '2026-01-01T00:00:00.000Z', '../settings'),
      pdfs: [pdf],
      markups: { 'pdf1:0': [{ id: 'c', type: 'count', pageId: 'pdf1:0', paths: [[{ x: 1, y: 1 }, { x: 2, y: 2 }], [{ x: 3, y: 3 }]], properties: {} }] },
    };
    const t = fakeStore({ answers: { load_project_bundle: () => serializeProjectFile(file), ingestion_interrupted: () => false } });
    await t.store.getState().openProjectByPath('/plans/job.kvn');
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    const project = t.store.getState().currentProject!;
    expect(project.id).toMatch(/^00000000-0000-4000-8000-/);
    expect(project.markups['pdf1:0'][0].paths).toEqual([[{ x: 1, y: 1 }, { x: 2, y: 2 }, { x: 3, y: 3 }]]);
    expect(t.store.getState()).toMatchObject({ currentPageId: 'pdf1:0', projectFilePath: '/plans/job.kvn', isLoadingProject: false, sidebarView: 'pages' });
    expect(t.calls.map((c) => c.command)).toEqual(['load_project_bundle', 'markup_bulk_load', 'open_file', 'ingestion_interrupted', 'index_outdated']);
    expect(t.calls[1].args).toEqual({ markups: project.markups });
    expect([...t.fs.files.keys()].sort()).toEqual([`projects/${project.id}.json`, 'projects/index.json']);
  });

  it('a failed open changes nothing but the loading flag', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = fakeStore({ answers: { load_project_bundle: () => Promise.reject('bad archive') } });
    await t.store.getState().openProjectByPath('/x.kvn');
    expect(t.store.getState()).toMatchObject({ currentProject: null, isLoadingProject: false });
    expect(console.error).toHaveBeenCalledWith('Open project by path failed', 'bad archive');
  });

  it('a project file that is gone is named to the user and lists nothing among the recent projects', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const notify = { error: vi.fn(), warning: vi.fn() };
    const t = fakeStore({ answers: { load_project_bundle: () => Promise.reject('Project file not found: /jobs/gone.kvn') }, notify });
    await t.store.getState().openProjectByPath('/jobs/gone.kvn');
    expect(notify.error).toHaveBeenCalledWith('Failed to open project file', 'Project file not found: /jobs/gone.kvn');
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    await t.store.getState().refreshProjects();
    expect(t.store.getState()).toMatchObject({ projects: [], currentProject: null, projectFilePath: null, isLoadingProject: false });
  });

  it('loads from the in-app store and resumes only text extraction that never finished', async () => {
    let answerIngestion: (pages: unknown) => void = () => {};
    const t = fakeStore({ answers: { ingest_file: () => new Promise((resolve) => (answerIngestion = resolve)) } });
    const made = t.store.getState().createProject('Stored');
    const pdfs = [
      { ...pdf, ingestionStatus: 'processing' as const },
      { ...pdf, id: 'pdf2', path: '/plans/b.pdf', ingestionStatus: 'failed' as const },
      { ...pdf, id: 'pdf3', path: '/plans/c.pdf', ingestionStatus: 'completed' as const },
      { ...pdf, id: 'pdf4', path: '', ingestionStatus: 'processing' as const },
    ];
    t.persistence.queueSave({ ...made, pdfs });
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    await t.store.getState().loadProject(made.id);
    const ingestions = () => t.calls.filter((c) => c.command === 'ingest_file').map((c) => c.args);
    expect(ingestions()).toEqual([{ id: 'pdf1', path: '/plans/a.pdf' }]);
    const status = () => t.store.getState().currentProject!.pdfs.map((p) => p.ingestionStatus);
    expect(status()).toEqual(['processing', 'failed', 'completed', 'processing']);
    t.store.getState().resumeIngestion(['pdf1']);  // already running: not started twice
    expect(ingestions()).toHaveLength(1);
    answerIngestion({ pages: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toEqual(['completed', 'failed', 'completed', 'processing']);
    await t.store.getState().refreshProjects();
    expect(t.store.getState().projects.map((e) => e.name)).toEqual(['Stored']);
    await t.store.getState().deleteProject(made.id);
    expect(t.store.getState()).toMatchObject({ projects: [], currentProject: null, currentPageId: null });
    expect([...t.fs.files.keys()].filter((p) => p.includes(made.id))).toEqual([]);
  });

  it('opened from a project file, which keeps no status, resumes the extractions the native side saw cut short', async () => {
    const file: Project = {
      ...createProject('From file', '2026-01-01T00:00:00.000Z', 'p'),
      pdfs: [pdf, { ...pdf, id: 'pdf2', path: '/plans/b.pdf' }, { ...pdf, id: 'pdf3', path: '/plans/c.pdf' }],
    };
    // pdf1 was cut short, pdf2 finished, and the question about pdf3 fails.
    const cutShort: Record<string, () => unknown> = { pdf1: () => true, pdf2: () => false, pdf3: () => Promise.reject('no answer') };
    let answerIngestion: (pages: unknown) => void = () => {};
    const t = fakeStore({
      answers: {
        load_project_bundle: () => serializeProjectFile(file),
        ingestion_interrupted: (args) => cutShort[args.id as string](),
        ingest_file: () => new Promise((resolve) => (answerIngestion = resolve)),
      },
    });
    await t.store.getState().openProjectByPath('/plans/job.kvn');
    await vi.advanceTimersByTimeAsync(0);
    const asked = t.calls.filter((c) => c.command === 'ingestion_interrupted').map((c) => c.args.id);
    expect(asked).toEqual(['pdf1', 'pdf2', 'pdf3']);
    expect(t.calls.filter((c) => c.command === 'ingest_file').map((c) => c.args)).toEqual([{ id: 'pdf1', path: '/plans/a.pdf' }]);
    const status = () => t.store.getState().currentProject!.pdfs.map((p) => p.ingestionStatus);
    expect(status()).toEqual(['processing', undefined, undefined]);
    answerIngestion({ pages: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toEqual(['completed', undefined, undefined]);
  });

  it('extracts again the PDFs whose file differs from what their index was built from, opened from a file or the in-app store', async () => {
    const file: Project = {
      ...createProject('Revised', '2026-01-01T00:00:00.000Z', 'p'),
      pdfs: [pdf, { ...pdf, id: 'pdf2', path: '/plans/b.pdf' }],
    };
    const t = fakeStore({
      answers: {
        load_project_bundle: () => serializeProjectFile(file),
        ingestion_interrupted: () => false,
        index_outdated: (args) => args.id === 'pdf2',
        ingest_file: () => ({ pages: [] }),
      },
    });
    const ingestions = () => t.calls.filter((c) => c.command === 'ingest_file').map((c) => c.args.id);
    await t.store.getState().openProjectByPath('/plans/job.kvn');
    await vi.advanceTimersByTimeAsync(0);
    expect(ingestions()).toEqual(['pdf2']);
    expect(t.store.getState().currentProject!.pdfs.map((p) => p.ingestionStatus)).toEqual([undefined, 'completed']);

    // Stored with its statuses: a completed extraction is compared, a failed one is left alone.
    const stored = t.store.getState().currentProject!;
    t.persistence.queueSave({ ...stored, pdfs: [{ ...stored.pdfs[0], ingestionStatus: 'failed' }, stored.pdfs[1]] });
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    await t.store.getState().loadProject(stored.id);
    await vi.advanceTimersByTimeAsync(0);
    expect(ingestions()).toEqual(['pdf2', 'pdf2']);
    expect(t.calls.filter((c) => c.command === 'index_outdated').map((c) => c.args)).toEqual([
      { id: 'pdf1', path: '/plans/a.pdf' },
      { id: 'pdf2', path: '/plans/b.pdf' },
      { id: 'pdf2', path: '/plans/b.pdf' },
    ]);
  });

  it('a PDF changed on disk while its text was being extracted is compared again once that ends', async () => {
    const answers: ((pages: unknown) => void)[] = [];
    let outdated = false;
    const t = fakeStore({
      answers: { index_outdated: () => outdated, ingest_file: () => new Promise((resolve) => answers.push(resolve)), open_file: () => openFileAnswer(1) },
    });
    t.store.getState().createProject('Watched');
    await t.store.getState().uploadPdfs([{ path: '/plans/a.pdf', name: 'a.pdf' }]);
    const id = t.store.getState().currentProject!.pdfs[0].id;
    const ingestions = () => t.calls.filter((c) => c.command === 'ingest_file').length;
    outdated = true;
    await t.store.getState().refreshIngestion(id);
    expect(ingestions()).toBe(1);
    answers[0]({ pages: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(ingestions()).toBe(2);
    expect(t.store.getState().currentProject!.pdfs[0].ingestionStatus).toBe('processing');
    outdated = false;
    answers[1]({ pages: [] });
    await vi.advanceTimersByTimeAsync(0);
    await t.store.getState().refreshIngestion(id);
    expect(ingestions()).toBe(2);
    expect(t.store.getState().currentProject!.pdfs[0].ingestionStatus).toBe('completed');
  });

  it('a delete the store cannot do rejects and leaves the project listed and open', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const t = fakeStore();
    const made = t.store.getState().createProject('Kept');
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    t.fs.failWhen = (op) => op === 'remove';
    await expect(t.store.getState().deleteProject(made.id)).rejects.toThrow('failed');
    expect(t.store.getState().projects.map((e) => e.id)).toEqual([made.id]);
    expect(t.store.getState().currentProject?.id).toBe(made.id);
  });
});

// Opening and saving projects while another open or save is still under way: whatever finishes
// last, the project the user asked for last is the one shown, and each result lands on its own project.
function gate() {
  let open: () => void = () => {};
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { opened, open };
}

function project(letter: 'a' | 'b'): Project {
  const id = `0000000${letter === 'a' ? 'a' : 'b'}-0000-4000-8000-000000000000`;
  const pdfId = `${letter}${letter}${letter}00000-0000-4000-8000-000000000000`;
  return {
    ...createProject(`Job ${letter.toUpperCase()}`, '2026-01-01T00:00:00.000Z', id),
    pdfs: [{ id: pdfId, name: `${letter}.pdf`, pageCount: 1, fileSize: 0, path: `/plans/${letter}.pdf`, url: '' }],
    markups: { [`${pdfId}:0`]: [{ id: `m-${letter}`, type: 'count', pageId: `${pdfId}:0`, paths: [[{ x: 1, y: 1 }]], properties: {} }] },
  };
}
const A = project('a');
const B = project('b');

/** A store where project A's load and its PDF's open wait for `slowA`, and both projects are in the in-app store. */
async function scene(saveAnswer: string | null = null) {
  const slowA = gate();
  const slowSave = gate();
  const slowAdd = gate();
  const t = fakeStore({
    saveAnswer,
    answers: {
      save_project_bundle: () => slowSave.opened.then(() => null),
      load_project_bundle: async (args) => {
        if (args.path === '/jobs/a.kvn') await slowA.opened;
        return serializeProjectFile(args.path === '/jobs/a.kvn' ? A : B);
      },
      open_file: async (args) => {
        if (args.path === '/plans/a.pdf') await slowA.opened;
        if (args.path === '/plans/added.pdf') await slowAdd.opened;
        return openFileAnswer(1);
      },
      markup_bulk_load: () => 1,
      ingestion_interrupted: () => false,
    },
  });
  for (const p of [A, B]) t.persistence.queueSave({ ...p, projectFilePath: `/jobs/${p.name.slice(-1).toLowerCase()}.kvn` });
  await vi.advanceTimersByTimeAsync(1000);
  await t.persistence.whenIdle();
  return { t, slowA, slowSave, slowAdd };
}

type Opener = (t: Awaited<ReturnType<typeof scene>>['t'], p: Project) => Promise<void>;
const fromFile: Opener = (t, p) => t.store.getState().openProjectByPath(`/jobs/${p.name.slice(-1).toLowerCase()}.kvn`);
const fromList: Opener = (t, p) => t.store.getState().loadProject(p.id);

describe('a second open while the first is still loading', () => {
  it.each([
    ['file A, then file B', fromFile, fromFile],
    ['file A, then B from the recent list', fromFile, fromList],
    ['A from the recent list, then file B', fromList, fromFile],
    ['A from the recent list, then B from the recent list', fromList, fromList],
  ])('%s: B stays current when A finishes last', async (_name, openA, openB) => {
    const { t, slowA } = await scene();
    const first = openA(t, A);
    await vi.advanceTimersByTimeAsync(0);
    await openB(t, B);
    slowA.open();
    await first;
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();

    const s = t.store.getState();
    expect(s.currentProject?.id).toBe(B.id);
    expect(s).toMatchObject({ projectFilePath: '/jobs/b.kvn', currentPageId: `${B.pdfs[0].id}:0`, isLoadingProject: false });
    const bulkLoads = t.calls.filter((c) => c.command === 'markup_bulk_load');
    expect(Object.keys(bulkLoads.at(-1)!.args.markups as object)).toEqual(Object.keys(B.markups));
    expect((await t.persistence.loadProject(B.id))?.projectFilePath).toBe('/jobs/b.kvn');
    expect((await t.persistence.loadProject(A.id))?.projectFilePath).toBe('/jobs/a.kvn');
  });
});

describe('a save that finishes after another project became current', () => {
  it.each([
    ['Save to the file A was opened from', '/jobs/a.kvn', (t: Awaited<ReturnType<typeof scene>>['t']) => t.store.getState().saveProjectToFile()],
    ['Save As a new file', '/jobs/a-copy.kvn', (t: Awaited<ReturnType<typeof scene>>['t']) => t.store.getState().saveProjectAs()],
  ])('%s: the file and the saved state go to A, B keeps its own', async (_name, target, save) => {
    const { t, slowA, slowSave } = await scene(target);
    slowA.open();
    await t.store.getState().loadProject(A.id);
    t.store.getState().renamePdf(A.pdfs[0].id, 'changed.pdf');
    const savedA = t.store.getState().currentProject!;
    expect(hasUnsavedFileChanges(savedA)).toBe(true);

    const saving = save(t);
    await vi.advanceTimersByTimeAsync(0);
    await t.store.getState().openProjectByPath('/jobs/b.kvn');
    const openedB = t.store.getState().currentProject!;
    slowSave.open();
    expect(await saving).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();

    const s = t.store.getState();
    expect(s.currentProject).toEqual(openedB);
    expect(s).toMatchObject({ projectFilePath: '/jobs/b.kvn', isSaving: false });
    const storedA = await t.persistence.loadProject(A.id);
    expect(storedA).toMatchObject({ projectFilePath: target, fileUpdatedAt: savedA.updatedAt, pdfs: [{ name: 'changed.pdf' }] });
    expect(hasUnsavedFileChanges(storedA)).toBe(false);
    expect((await t.persistence.loadProject(B.id))?.projectFilePath).toBe('/jobs/b.kvn');
  });
});

describe('saving names the file the project came from', () => {
  it('so that PDFs whose files have gone are kept from it: opened from a file, saved as another, then saved again', async () => {
    const { t, slowSave } = await scene('/jobs/a-copy.kvn');
    slowSave.open();
    await t.store.getState().openProjectByPath('/jobs/b.kvn');
    expect(await t.store.getState().saveProjectAs()).toBe(true);
    expect(await t.store.getState().saveProjectToFile()).toBe(true);
    t.store.getState().createProject('New');
    expect(await t.store.getState().saveProjectAs()).toBe(true);
    const saves = t.calls.filter((c) => c.command === 'save_project_bundle').map((c) => [c.args.path, c.args.previousPath]);
    expect(saves).toEqual([
      ['/jobs/a-copy.kvn', '/jobs/b.kvn'],
      ['/jobs/a-copy.kvn', '/jobs/a-copy.kvn'],
      ['/jobs/a-copy.kvn', undefined],
    ]);
  });
});

describe('two saves of one project at once', () => {
  it('the file is written in the order the saves were asked for, so it ends with the later state', async () => {
    const { t, slowA } = await scene();
    slowA.open();
    await t.store.getState().loadProject(A.id);
    const writes: { data: string; done: ReturnType<typeof gate> }[] = [];
    vi.mocked(t.invoke).mockImplementation(async (command: string, args: Record<string, unknown>) => {
      if (command !== 'save_project_bundle') return true as never;
      const done = gate();
      writes.push({ data: args.data as string, done });
      await done.opened;
      return null as never;
    });
    const first = t.store.getState().saveProjectToFile();
    t.store.getState().renamePdf(A.pdfs[0].id, 'later.pdf');
    const later = t.store.getState().currentProject!;
    const second = t.store.getState().saveProjectToFile();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(1);
    writes[0].done.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(2);
    expect(t.store.getState().isSaving).toBe(true);
    writes[1].done.open();
    expect([await first, await second]).toEqual([true, true]);
    expect(JSON.parse(writes[1].data).project.pdfs[0].name).toBe('later.pdf');
    expect(t.store.getState()).toMatchObject({ isSaving: false, currentProject: { fileUpdatedAt: later.updatedAt } });
    expect(hasUnsavedFileChanges(t.store.getState().currentProject)).toBe(false);
  });
});

describe('PDFs still opening when another project becomes current', () => {
  it('are added to the project they were chosen for, never to the one now shown', async () => {
    const { t, slowA, slowAdd } = await scene();
    slowA.open();
    await t.store.getState().loadProject(A.id);
    const adding = t.store.getState().uploadPdfs([{ path: '/plans/added.pdf', name: 'added.pdf' }]);
    await vi.advanceTimersByTimeAsync(0);
    await t.store.getState().openProjectByPath('/jobs/b.kvn');
    const openedB = t.store.getState().currentProject!;
    slowAdd.open();
    expect(await adding).toMatchObject({ ok: true });
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();

    expect(t.store.getState()).toMatchObject({ currentProject: openedB, isUploadingPdfs: false });
    const storedA = await t.persistence.loadProject(A.id);
    expect(storedA?.pdfs.map((p) => p.name)).toEqual(['a.pdf', 'added.pdf']);
    expect(storedA?.pdfs[1]).toMatchObject({ path: '/plans/added.pdf', pageCount: 1 });
    expect(storedA?.updatedAt).not.toBe(A.updatedAt);
    expect((await t.persistence.loadProject(B.id))?.pdfs.map((p) => p.name)).toEqual(['b.pdf']);
  });
});

describe('revisions of the PDFs', () => {
  it('rise with every opening of the project, from a file or from the list, so images of the file before are not reused', async () => {
    const { t } = await scene();
    const revision = () => t.store.getState().pdfRevisions[B.pdfs[0].id];
    const opened = async (open: () => Promise<void>) => {
      await open();
      await vi.advanceTimersByTimeAsync(0);
      return revision();
    };
    expect(await opened(() => t.store.getState().openProjectByPath('/jobs/b.kvn'))).toBe(1);
    expect(await opened(() => t.store.getState().openProjectByPath('/jobs/b.kvn'))).toBe(2);
    expect(await opened(() => t.store.getState().loadProject(B.id))).toBe(3);
  });
});

describe('extractions nobody waits for', () => {
  const cancelledAnswer = 'Internal error: Extraction failed: cancelled';

  async function extractingStoredProject() {
    const answers: Array<{ resolve: (v: unknown) => void; reject: (e: unknown) => void }> = [];
    const t = fakeStore({ answers: { ingest_file: () => new Promise((resolve, reject) => answers.push({ resolve, reject })) } });
    const made = t.store.getState().createProject('Stored');
    t.persistence.queueSave({ ...made, pdfs: [{ ...pdf, ingestionStatus: 'processing' as const }, { ...pdf, id: 'pdf2', path: '/plans/b.pdf', ingestionStatus: 'processing' as const }] });
    await vi.advanceTimersByTimeAsync(1000);
    await t.persistence.whenIdle();
    await t.store.getState().loadProject(made.id);
    const commands = (name: string) => t.calls.filter((c) => c.command === name).map((c) => c.args.id);
    expect(commands('ingest_file')).toEqual(['pdf1', 'pdf2']);
    return { t, made, answers, commands };
  }

  it.each([
    ['another project is made current', (s: AppState) => void s.createProject('Other'), ['pdf1', 'pdf2']],
    ['the project is deleted', (s: AppState) => void s.deleteProject(s.currentProject!.id), ['pdf1', 'pdf2']],
    ['one PDF is removed', (s: AppState) => s.deletePdf('pdf1'), ['pdf1']],
  ])('are cancelled when %s, once, and a cancelled one is not marked failed', async (_, leave, stopped) => {
    const { t, answers, commands } = await extractingStoredProject();
    leave(t.store.getState());
    await vi.advanceTimersByTimeAsync(0);
    t.store.getState().stopIngestionsElsewhere();
    expect(commands('cancel_ingestion')).toEqual(stopped);
    stopped.forEach((id) => answers[['pdf1', 'pdf2'].indexOf(id)].reject(cancelledAnswer));
    await vi.advanceTimersByTimeAsync(0);
    expect(commands('ingest_file')).toEqual(['pdf1', 'pdf2']);
    const left = t.store.getState().currentProject?.pdfs ?? [];
    expect(left.map((p) => p.ingestionStatus)).toEqual(left.map(() => 'processing'));
  });

  it('of a project opened again before the cancel is answered go on', async () => {
    const { t, made, answers, commands } = await extractingStoredProject();
    t.store.getState().createProject('Other');
    await t.store.getState().loadProject(made.id);
    expect(commands('cancel_ingestion')).toEqual(['pdf1', 'pdf2']);
    expect(commands('ingest_file')).toEqual(['pdf1', 'pdf2']);  // still running: not started twice
    answers[0].reject(cancelledAnswer);
    answers[1].reject('Internal error: Extraction failed: not a PDF or an image file');
    await vi.advanceTimersByTimeAsync(0);
    expect(commands('ingest_file')).toEqual(['pdf1', 'pdf2', 'pdf1']);
    expect(t.store.getState().currentProject!.pdfs.map((p) => p.ingestionStatus)).toEqual(['processing', 'failed']);
  });
});
