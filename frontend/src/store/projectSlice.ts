// The current project and what makes a project current, saving it to a file and opening one.
import { openPdf } from '../canvas/firstPageBox';
import { normalizeCountMarkups } from '../markups/normalizeCountMarkups';
import { withoutShapelessMarkups } from '../markups/shapelessMarkups';
import { pageIdOf } from '../project/pageIds';
import { createProject } from '../project/newProject';
import { parseProjectFile, serializeProjectFile } from '../project/projectFile';
import { proposedFileName } from '../project/proposedFileName';
import type { Project } from '../project/types';
import { createHistory } from './editActions';
import { hydrateNativeSide, type HydrationResult } from './hydrateNativeSide';
import { createLeftDocumentCloser } from './leftDocuments';
import { createPdfActions } from './pdfActions';
import type { AppState, GetState, PdfOpenState, ProjectSlice, SetState, StoreDeps } from './types';

export const PROJECT_FILTER = { name: 'Korvanel Project', extensions: ['kvn'] };

function firstPageOf(project: Project) {
  return project.pdfs.length > 0 ? pageIdOf(project.pdfs[0].id, 0) : null;
}

function openingStates(project: Project): Record<string, PdfOpenState> {
  return Object.fromEntries(project.pdfs.map((p) => [p.id, 'opening' as const]));
}

/** The revisions after the PDFs a hydration opened: each one raised. */
function raisedRevisions(revisions: Record<string, number>, project: Project, result: HydrationResult): Record<string, number> {
  const next = { ...revisions };
  for (const p of project.pdfs) if (!result.unopened.includes(p.id)) next[p.id] = (next[p.id] ?? 0) + 1;
  return next;
}

/** The open states a finished hydration leaves: every PDF open but those it could not open. */
function openedStates(project: Project, result: HydrationResult): Record<string, PdfOpenState> {
  return Object.fromEntries(project.pdfs.map((p) => [p.id, result.unopened.includes(p.id) ? 'failed' : 'open']));
}

/**
 * The project record with the file it was written to and the state that file now holds, queued
 * for the in-app store when that changed. Changes made while the write ran stay unsaved.
 */
function rememberedIn(deps: StoreDeps) {
  return (project: Project | null, path: string, written: Project): Partial<AppState> => {
    if (!project || project.id !== written.id) return {};
    if (project.projectFilePath === path && project.fileUpdatedAt === written.updatedAt) return {};
    const next = { ...project, projectFilePath: path, fileUpdatedAt: written.updatedAt };
    deps.persistence.queueSave(next);
    return { currentProject: next };
  };
}

/** True when `a` is a later time than `b`; a time that does not read counts as earlier. */
function isLater(a: string | undefined, b: string | undefined): boolean {
  const ta = Date.parse(a ?? '');
  const tb = Date.parse(b ?? '');
  return Number.isFinite(ta) && (!Number.isFinite(tb) || ta > tb);
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The current project has changes its project file does not hold (or it has no file yet). */
export function hasUnsavedFileChanges(project: Project | null): boolean {
  return project !== null && project.fileUpdatedAt !== project.updatedAt;
}

/** The PDF whose source a save cannot use (no path, or its file failed to open), or null. */
function missingSource(project: Project, states: Record<string, PdfOpenState>) {
  return project.pdfs.find((p) => !p.path || states[p.id] === 'failed') ?? null;
}

export function createProjectSlice(set: SetState, get: GetState, deps: StoreDeps): ProjectSlice {
  const remembered = rememberedIn(deps);
  /** Projects being loaded before they become current: their documents are wanted already. */
  const loading = new Set<Project>();
  const leave = createLeftDocumentCloser({
    invoke: deps.invoke,
    wanted: () => new Set([get().currentProject, ...loading].flatMap((p) => p?.pdfs.map((pdf) => pdf.id) ?? [])),
    viewerDocuments: deps.viewerDocuments ?? (async () => new Set()),
  });
  /**
   * Opens take tickets: only the latest open (or create) may make its project current. A slow
   * open overtaken by a later one drops its result, whatever order they finish in.
   */
  let latestOpen = 0;
  function takeOpenTicket(): () => boolean {
    const ticket = ++latestOpen;
    return () => ticket === latestOpen;
  }
  /** The writes of the project file under way (a dialog still asking for the file is none). */
  const fileWrites = new Set<Promise<unknown>>();
  /**
   * The last write asked for of each file: a write waits for the one before it, so that two
   * saves in quick succession reach the file in the order they were made and it ends with the later.
   */
  const lastWriteTo = new Map<string, Promise<unknown>>();

  /**
   * A project file older than the copy this app holds of the same project never replaces that
   * copy: the newer one opens (with the file's PDF sources) and the user is told.
   */
  async function newerThanFile(fromFile: Project, path: string): Promise<Project> {
    const current = get().currentProject;
    const copies = [current?.id === fromFile.id ? current : null, await deps.persistence.latestCopy(fromFile.id)];
    let newer: Project | null = null;
    // Against the time the file was saved: opening may have stamped its state with a later one.
    for (const copy of copies) if (copy && isLater(copy.updatedAt, newer?.updatedAt ?? fromFile.fileUpdatedAt)) newer = copy;
    if (!newer) return fromFile;
    console.warn(`[Store] ${path} is older than the app's copy of ${newer.name} (${newer.updatedAt}); keeping the copy`);
    deps.notify?.warning(`Kept the newer copy of "${newer.name}"`, `${path} holds an older state of this project. Save the project to bring the file up to date.`);
    const sources = new Map(fromFile.pdfs.map((p) => [p.id, p.path]));
    return {
      ...newer,
      pdfs: newer.pdfs.map((p) => (sources.get(p.id) ? { ...p, path: sources.get(p.id)! } : p)),
      projectFilePath: path,
      fileUpdatedAt: fromFile.fileUpdatedAt,
    };
  }

  /**
   * PDFs a project file had extracted to temporary files are gone after a restart: when the
   * project's file is still there, it is read again and those PDFs opened from the new copies.
   */
  async function reextract(result: HydrationResult): Promise<HydrationResult> {
    const path = result.project.projectFilePath;
    if (result.unopened.length === 0 || !path) return result;
    let fresh: Project;
    try {
      const parsed = parseProjectFile(await deps.invoke<string>('load_project_bundle', { path }), { schemeBase: deps.schemeBase(), makeId: deps.newId });
      if (!parsed.ok) throw new Error(parsed.error);
      fresh = parsed.project;
    } catch (error) {
      console.warn('[Store] Could not re-read the project file for missing PDFs:', path, error);
      return result;
    }
    const unopened: string[] = [];
    const pdfs = [];
    for (const pdf of result.project.pdfs) {
      const copy = result.unopened.includes(pdf.id) ? fresh.pdfs.find((p) => p.id === pdf.id) : undefined;
      if (!result.unopened.includes(pdf.id)) pdfs.push(pdf);
      else if (!copy?.path) {
        unopened.push(pdf.id);
        pdfs.push(pdf);
      } else {
        try {
          await openPdf(deps.invoke, pdf.id, copy.path);
          console.log(`[Store] Re-extracted PDF ${pdf.name} from ${path}`);
          pdfs.push({ ...pdf, path: copy.path });
        } catch (error) {
          console.error(`[Store] Failed to re-open PDF ${pdf.name}:`, error);
          unopened.push(pdf.id);
          pdfs.push(pdf);
        }
      }
    }
    return { ...result, project: { ...result.project, pdfs }, unopened };
  }
  function currentState(project: Project, extra: Partial<AppState>): Partial<AppState> {
    return {
      ...extra,
      currentProject: project,
      currentPageId: firstPageOf(project),
      showWelcomeModal: false,
      sidebarView: 'pages',
      history: get().history.clear(),
    };
  }

  /**
   * Resumes the extractions a hydration found cut short, then has every other opened PDF's index
   * compared with its file (a plan revised under its id): after the opening, which the comparison
   * (a hash for a file at a new place) need not hold up. One that failed stays failed.
   */
  function extractAsNeeded(result: HydrationResult) {
    get().resumeIngestion(result.interrupted);
    for (const pdf of result.project.pdfs) {
      if (result.unopened.includes(pdf.id) || result.interrupted.includes(pdf.id) || pdf.ingestionStatus === 'failed') continue;
      void get().refreshIngestion(pdf.id);
    }
  }

  /** Applies a finished hydration when its project is still the current one. */
  function hydrated(project: Project, result: HydrationResult) {
    set((s) => {
      const pdfRevisions = raisedRevisions(s.pdfRevisions, project, result);
      if (s.currentProject?.id !== project.id) return { pdfRevisions };
      return { pdfOpenStates: { ...s.pdfOpenStates, ...openedStates(project, result) }, pdfRevisions };
    });
    if (get().currentProject?.id === project.id) extractAsNeeded(result);
  }

  /**
   * Writes the project file, then records that the file holds `project`: on the current project
   * when it still is, else on its copy in the in-app store (another project became current while
   * the file was written, and must keep its own file).
   */
  async function writeFile(target: string, project: Project): Promise<void> {
    const data = serializeProjectFile(project);
    // The file the project came from holds the PDFs whose files have gone since (temporary
    // copies swept): a Save As to a new file takes them from there.
    const args = project.projectFilePath ? { path: target, data, previousPath: project.projectFilePath } : { path: target, data };
    const before = lastWriteTo.get(target);
    const write = (async () => {
      await before?.catch(() => {});
      await deps.invoke('save_project_bundle', args);
    })();
    lastWriteTo.set(target, write);
    try {
      await write;
    } finally {
      if (lastWriteTo.get(target) === write) lastWriteTo.delete(target);
    }
    if (get().currentProject?.id === project.id) {
      set((s) => ({ ...remembered(s.currentProject, target, project), projectFilePath: target }));
      return;
    }
    const copy = await deps.persistence.latestCopy(project.id);
    if (copy) deps.persistence.queueSave({ ...copy, projectFilePath: target, fileUpdatedAt: project.updatedAt });
  }

  async function writeTo(path: string | null, failureText: string): Promise<boolean> {
    const project = get().currentProject;
    if (!project) return false;
    const missing = missingSource(project, get().pdfOpenStates);
    if (missing) throw new Error(`The source of "${missing.name}" is missing${missing.path ? `: ${missing.path}` : ''}`);
    set({ isSaving: true });
    try {
      const target = path ?? (await deps.dialogs.save({ defaultPath: proposedFileName(project.name, '.kvn'), filters: [PROJECT_FILTER] }));
      if (!target) {
        set({ isSaving: false });
        return false;
      }
      const write = writeFile(target, project);
      fileWrites.add(write);
      try {
        await write;
      } finally {
        fileWrites.delete(write);
      }
      set({ isSaving: fileWrites.size > 0 });
      return true;
    } catch (error) {
      console.error(failureText, error);
      deps.notify?.error('Failed to save project', messageOf(error));
      set({ isSaving: fileWrites.size > 0 });
      return false;
    }
  }

  return {
    currentProject: null,
    closeDocumentsOf: leave,
    projects: [],
    currentPageId: null,
    projectFilePath: null,
    isLoadingProject: false,
    isUploadingPdfs: false,
    isSaving: false,
    history: createHistory(),
    pdfOpenStates: {},
    pdfRevisions: {},

    createProject(name) {
      const project = createProject(name, deps.now(), deps.newId());
      takeOpenTicket();
      deps.persistence.queueSave(project);
      set((s) => ({
        currentProject: project,
        projects: [project, ...s.projects.filter((e) => e.id !== project.id)],
        currentPageId: firstPageOf(project),
        projectFilePath: null,
        history: get().history.clear(),
        pdfOpenStates: {},
      }));
      void hydrateNativeSide(project, deps);
      return project;
    },

    async loadProject(id) {
      const latest = takeOpenTicket();
      set({ isLoadingProject: true });
      try {
        const stored = await deps.persistence.loadProject(id);
        if (!latest()) return;
        if (!stored) {
          set({ isLoadingProject: false });
          return;
        }
        const normalized = normalizeCountMarkups(withoutShapelessMarkups(stored), deps.now);
        loading.add(normalized);
        let result: HydrationResult;
        try {
          result = await reextract(await hydrateNativeSide(normalized, deps));
        } finally {
          loading.delete(normalized);
        }
        // Overtaken while its PDFs opened: the later open has sent its own markups since.
        if (!latest()) {
          void leave(result.project);
          return;
        }
        deps.persistence.queueSave(result.project);
        set(
          currentState(result.project, {
            isLoadingProject: false,
            pdfOpenStates: openedStates(result.project, result),
            pdfRevisions: raisedRevisions(get().pdfRevisions, result.project, result),
            projectFilePath: result.project.projectFilePath ?? null,
          }),
        );
        extractAsNeeded(result);
      } catch (error) {
        console.error(error);
        if (latest()) set({ isLoadingProject: false });
      }
    },

    async openProjectByPath(path) {
      const latest = takeOpenTicket();
      set({ isLoadingProject: true });
      try {
        const text = await deps.invoke<string>('load_project_bundle', { path });
        const parsed = parseProjectFile(text, { schemeBase: deps.schemeBase(), makeId: deps.newId });
        if (!parsed.ok) throw new Error(parsed.error);
        const fromFile = { ...normalizeCountMarkups(parsed.project, deps.now), projectFilePath: path, fileUpdatedAt: parsed.project.updatedAt };
        const project = withoutShapelessMarkups(await newerThanFile(fromFile, path));
        if (!latest()) return;
        deps.persistence.queueSave(project);
        set(currentState(project, { projectFilePath: path, isLoadingProject: false, pdfOpenStates: openingStates(project) }));
        void hydrateNativeSide(project, deps).then((result) => hydrated(project, result));
      } catch (error) {
        console.error('Open project by path failed', error);
        deps.notify?.error('Failed to open project file', messageOf(error));
        if (latest()) set({ isLoadingProject: false });
      }
    },

    async openProjectFile() {
      try {
        const chosen = await deps.dialogs.open({ multiple: false, filters: [PROJECT_FILTER] });
        const path = Array.isArray(chosen) ? chosen[0] : chosen;
        if (path) await get().openProjectByPath(path);
      } catch (error) {
        console.error('Open file failed', error);
        set({ isLoadingProject: false });
      }
    },

    saveProjectToFile: () => writeTo(get().projectFilePath, 'Save to file failed'),
    saveProjectAs: () => writeTo(null, 'Save As failed'),

    async fileWritesDone() {
      while (fileWrites.size > 0) await Promise.allSettled([...fileWrites]);
    },

    async refreshProjects() {
      set({ projects: await deps.persistence.loadAll() });
    },

    async deleteProject(id) {
      await deps.persistence.deleteProject(id);
      set((s) => ({
        projects: s.projects.filter((e) => e.id !== id),
        ...(s.currentProject?.id === id ? { currentProject: null, currentPageId: null } : {}),
      }));
    },

    raisePdfRevision(id) {
      set((s) => ({ pdfRevisions: { ...s.pdfRevisions, [id]: (s.pdfRevisions[id] ?? 0) + 1 } }));
    },

    setCurrentPageId(pageId) {
      console.log('[Store] setCurrentPageId:', pageId);
      // A sample box and its candidates belong to the page they were drawn on.
      if (pageId === get().currentPageId) set({ currentPageId: pageId });
      else set({ currentPageId: pageId, autoCountRegion: null, autoCountCandidates: [] });
    },

    ...createPdfActions(set, get, deps),
  };
}
