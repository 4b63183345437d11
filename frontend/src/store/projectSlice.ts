// The current project and what makes a project current. Saving to files, adding PDFs and the
// project list's editing come with their own screens.
import { normalizeCountMarkups } from '../markups/normalizeCountMarkups';
import { pageIdOf } from '../project/pageIds';
import { createProject } from '../project/newProject';
import { parseProjectFile } from '../project/projectFile';
import type { Project } from '../project/types';
import type { AppState, ProjectSlice, SetState, StoreDeps } from './types';

function firstPageOf(project: Project) {
  return project.pdfs.length > 0 ? pageIdOf(project.pdfs[0].id, 0) : null;
}

export function createProjectSlice(set: SetState, deps: StoreDeps): ProjectSlice {
  /** Opens every PDF natively and fills the native markup store; per-document failures are logged. */
  async function hydrateNativeSide(project: Project): Promise<Project> {
    console.log('[Store] Hydrating backend for project:', project.name);
    if (Object.keys(project.markups).length > 0) {
      deps.markupSync.bulkLoad(project.markups).then(
        (count) => console.log(`[R-Tree] Bulk loaded ${count} markups`),
        (error) => console.warn('[R-Tree] Bulk load failed:', error),
      );
    }
    let pdfs = project.pdfs;
    for (const pdf of project.pdfs) {
      if (!pdf.path) {
        console.warn(`[Store] PDF ${pdf.name} (${pdf.id}) is missing path. Cannot re-hydrate.`);
        continue;
      }
      console.log(`[Store] Re-opening PDF: ${pdf.name} (${pdf.id})`);
      try {
        await deps.invoke('open_file', { id: pdf.id, path: pdf.path });
      } catch (error) {
        console.error(`[Store] Failed to re-open PDF ${pdf.name}:`, error);
      }
      if (pdf.ingestionStatus === 'processing') {
        console.warn(`[Ingestion] Startup found stuck ingestion for ${pdf.name}; marking failed`);
        pdfs = pdfs.map((p) => (p.id === pdf.id ? { ...p, ingestionStatus: 'failed' } : p));
      } else if (pdf.ingestionStatus === 'failed') {
        console.warn(`[Ingestion] Skipping failed ingestion retry on startup for ${pdf.name}`);
      }
    }
    return pdfs === project.pdfs ? project : { ...project, pdfs };
  }

  function currentState(project: Project, extra: Partial<AppState>): Partial<AppState> {
    return {
      ...extra,
      currentProject: project,
      currentPageId: firstPageOf(project),
      showWelcomeModal: false,
      sidebarView: 'pages',
      history: { past: [], future: [] },
    };
  }

  return {
    currentProject: null,
    projects: [],
    currentPageId: null,
    projectFilePath: null,
    isLoadingProject: false,
    isUploadingPdfs: false,
    isSaving: false,
    history: { past: [], future: [] },

    createProject(name) {
      const project = createProject(name, deps.now(), deps.newId());
      deps.persistence.queueSave(project);
      set((s) => ({
        currentProject: project,
        projects: [project, ...s.projects.filter((e) => e.id !== project.id)],
        currentPageId: firstPageOf(project),
        projectFilePath: null,
        history: { past: [], future: [] },
      }));
      return project;
    },

    async loadProject(id) {
      set({ isLoadingProject: true });
      try {
        const stored = await deps.persistence.loadProject(id);
        if (!stored) {
          set({ isLoadingProject: false });
          return;
        }
        const project = await hydrateNativeSide(normalizeCountMarkups(stored, deps.now));
        deps.persistence.queueSave(project);
        set(currentState(project, { isLoadingProject: false }));
      } catch (error) {
        console.error(error);
        set({ isLoadingProject: false });
      }
    },

    async openProjectByPath(path) {
      set({ isLoadingProject: true });
      try {
        const text = await deps.invoke<string>('load_project_bundle', { path });
        const parsed = parseProjectFile(text, { schemeBase: deps.schemeBase(), makeId: deps.newId });
        if (!parsed.ok) throw new Error(parsed.error);
        const project = normalizeCountMarkups(parsed.project, deps.now);
        deps.persistence.queueSave(project);
        set(currentState(project, { projectFilePath: path, isLoadingProject: false }));
        void hydrateNativeSide(project);
      } catch (error) {
        console.error('Open project by path failed', error);
        set({ isLoadingProject: false });
      }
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

    setCurrentPageId(pageId) {
      console.log('[Store] setCurrentPageId:', pageId);
      set({ currentPageId: pageId });
    },
  };
}
