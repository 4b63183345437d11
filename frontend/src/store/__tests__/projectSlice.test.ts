import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serializeProjectFile } from '../../project/projectFile';
import { createProject } from '../../project/newProject';
import type { Project } from '../../project/types';
import { fakeStore } from './fakeStore';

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
    expect(t.calls.map((c) => c.command)).toEqual(['load_project_bundle', 'markup_bulk_load', 'open_file', 'ingestion_interrupted']);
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
