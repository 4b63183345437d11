// Adding, removing and renaming a project's PDFs and pages. None of these makes an undo step;
// removing a PDF also takes its pages out of the history and out of the native markup store.
import { firstImageAsk, type FirstImageAsk } from '../canvas/canvasFit';
import { openPdf } from '../canvas/firstPageBox';
import type { PageId } from '../markups/types';
import { documentUrl } from '../project/projectFile';
import { outlinePageNames, textPageNames, type IngestedPage, type OutlineEntry } from '../project/pageNames';
import { pageIdOf, parsePageId } from '../project/pageIds';
import type { PdfEntry, Project } from '../project/types';
import { applyProjectChange } from './applyProjectChange';
import type { AppState, GetState, PdfOpenState, ProjectSlice, SetState, StoreDeps, UploadFile, UploadResult } from './types';

type PdfActions = Pick<
  ProjectSlice,
  | 'uploadPdfs'
  | 'deletePdf'
  | 'deletePage'
  | 'renamePdf'
  | 'updatePdf'
  | 'renamePage'
  | 'batchRenamePages'
  | 'resumeIngestion'
  | 'refreshIngestion'
  | 'stopIngestionsElsewhere'
>;

/** How a cancelled extraction's `ingest_file` fails. */
const cancelledExtraction = 'Extraction failed: cancelled';

function withoutPrefix<T>(record: Record<string, T>, prefix: string): Record<string, T> {
  return Object.fromEntries(Object.entries(record).filter(([key]) => !key.startsWith(prefix)));
}

function visibleIndices(pdf: PdfEntry): number[] {
  const hidden = new Set(pdf.deletedPageIndices ?? []);
  return Array.from({ length: pdf.pageCount }, (_, i) => i).filter((i) => !hidden.has(i));
}

interface Opened {
  entry: PdfEntry;
  file: string;
}

/**
 * Whether the PDF's search index was built from other content than its file holds now, so that
 * search and page naming would read the drawing before; false when it cannot tell.
 */
async function indexOutdated(invoke: StoreDeps['invoke'], id: string, path: string): Promise<boolean> {
  try {
    return (await invoke<boolean>('index_outdated', { id, path })) === true;
  } catch (error) {
    console.warn(`[Ingestion] Could not compare the index of ${id} with its file:`, error);
    return false;
  }
}

export function createPdfActions(set: SetState, get: GetState, deps: StoreDeps): PdfActions {
  const change = (fn: (p: Project) => Project, extra?: Partial<AppState>) => set((s) => applyProjectChange(s, deps, null, fn, extra));
  const setOpenState = (id: string, state: PdfOpenState) => set((s) => ({ pdfOpenStates: { ...s.pdfOpenStates, [id]: state } }));

  /** PDFs opened by an upload under way, whose entries are not in a project yet. */
  const awaitingEntry = new Set<string>();
  /** Extraction results that arrive before their entry is added wait here until it is. */
  const early = new Map<string, () => void>();
  /** Ends the wait of an uploaded PDF for its entry; what it has to apply, if anything. */
  function takeEarly(id: string): (() => void) | undefined {
    const waiting = early.get(id);
    early.delete(id);
    awaitingEntry.delete(id);
    return waiting;
  }

  function applyIngestion(id: string, outcome: { pages: IngestedPage[] } | null) {
    const apply = () => {
      const actions = get();
      actions.updatePdf(id, { ingestionStatus: outcome ? 'completed' : 'failed' });
      if (!outcome) return;
      const project = get().currentProject;
      if (!project) return;
      const names = textPageNames(outcome.pages, (i) => !!project.pageMetadata[pageIdOf(id, i)]?.name);
      if (Object.keys(names).length > 0) actions.batchRenamePages(id, names);
    };
    if (get().currentProject?.pdfs.some((p) => p.id === id)) apply();
    // A PDF of a project left: that project extracts it again when it opens.
    else if (awaitingEntry.has(id)) early.set(id, apply);
  }

  /** PDF ids whose `ingest_file` has not answered yet. */
  const extracting = new Set<string>();
  /** Of those, the ones cancelled. */
  const cancelled = new Set<string>();
  const inCurrentProject = (id: string) => !!get().currentProject?.pdfs.some((p) => p.id === id);
  /** PDF ids whose file changed while their extraction ran: it may have read the file before. */
  const changedWhileExtracting = new Set<string>();

  function startIngestion(entry: PdfEntry) {
    extracting.add(entry.id);
    const ended = () => {
      extracting.delete(entry.id);
      cancelled.delete(entry.id);
      if (changedWhileExtracting.delete(entry.id)) void get().refreshIngestion(entry.id);
    };
    deps.invoke<{ pages?: IngestedPage[] }>('ingest_file', { id: entry.id, path: entry.path }).then(
      (result) => {
        applyIngestion(entry.id, { pages: Array.isArray(result?.pages) ? result.pages : [] });
        ended();
      },
      (error) => {
        if (cancelled.has(entry.id) && String(error).includes(cancelledExtraction)) {
          ended();
          // Its project was opened again before the answer came: it goes on from where it stopped.
          if (inCurrentProject(entry.id)) get().resumeIngestion([entry.id]);
          return;
        }
        console.warn(`[Ingestion] Text extraction failed for ${entry.name}:`, error);
        applyIngestion(entry.id, null);
        ended();
      },
    );
  }

  /** Forgets PDFs an upload opened but adds to no current project: closed, extraction stopped. */
  function dropUploaded(project: string, added: PdfEntry[]) {
    for (const entry of added) takeEarly(entry.id);
    get().stopIngestionsElsewhere();
    void get().closeDocumentsOf({ id: project, pdfs: added });
  }

  async function openOne(file: UploadFile, names: Map<PageId, string>, ask: FirstImageAsk | null): Promise<Opened | null> {
    const id = deps.newId();
    const path = typeof file.path === 'string' ? file.path : '';
    const name = file.name || 'document.pdf';
    if (!path) {
      console.log('File object missing path. Cannot upload in zero-serialization mode.');
      return null;
    }
    setOpenState(id, 'opening');
    let pageCount: number;
    try {
      pageCount = await openPdf(deps.invoke, id, path, ask);
    } catch (error) {
      setOpenState(id, 'failed');
      throw Object.assign(new Error(String(error)), { file: name });
    }
    setOpenState(id, 'open');
    try {
      outlinePageNames(id, await deps.invoke<OutlineEntry[]>('get_pdf_outline', { id }), names);
    } catch (error) {
      console.warn(`[Outline] Failed to get outline for ${name}:`, error);
    }
    const entry: PdfEntry = {
      id,
      name,
      pageCount,
      url: documentUrl(deps.schemeBase(), id),
      fileSize: file.size ?? 0,
      path,
      thumbnails: [],
      ingestionStatus: 'processing',
    };
    awaitingEntry.add(id);
    startIngestion(entry);
    return { entry, file: name };
  }

  return {
    stopIngestionsElsewhere() {
      for (const id of extracting) {
        if (cancelled.has(id) || inCurrentProject(id)) continue;
        cancelled.add(id);
        deps.invoke('cancel_ingestion', { id }).catch((error) => console.warn(`[Ingestion] Could not cancel the extraction of ${id}:`, error));
      }
    },

    async refreshIngestion(pdfId) {
      if (extracting.has(pdfId)) {
        changedWhileExtracting.add(pdfId);
        return;
      }
      const pdf = get().currentProject?.pdfs.find((p) => p.id === pdfId);
      if (!pdf?.path || !(await indexOutdated(deps.invoke, pdf.id, pdf.path))) return;
      console.log(`[Ingestion] ${pdf.name} differs from the file its search index was built from; extracting its text again`);
      get().resumeIngestion([pdf.id]);
    },

    resumeIngestion(pdfIds) {
      for (const pdf of get().currentProject?.pdfs ?? []) {
        if (!pdfIds.includes(pdf.id) || !pdf.path || extracting.has(pdf.id)) continue;
        // A project file's PDF comes without a status: it shows as processing while it runs.
        if (pdf.ingestionStatus !== 'processing') get().updatePdf(pdf.id, { ingestionStatus: 'processing' });
        startIngestion(pdf);
      }
    },

    async uploadPdfs(files): Promise<UploadResult> {
      set({ isUploadingPdfs: true });
      const target = get().currentProject?.id;
      if (!target) {
        set({ isUploadingPdfs: false });
        return { ok: false, file: '', error: 'No project is open' };
      }
      const names = new Map<PageId, string>();
      const added: PdfEntry[] = [];
      try {
        for (const file of files) {
          // The first file opened is shown when no page is: its first image comes with the open.
          const shown = added.length === 0 && get().currentPageId === null;
          const opened = await openOne(file, names, shown ? firstImageAsk() : null);
          if (opened) added.push(opened.entry);
        }
      } catch (error) {
        console.error('Upload failed', error);
        // The call adds none of its files: those opened already belong to no project.
        dropUploaded(target, added);
        set({ isUploadingPdfs: false });
        return { ok: false, file: (error as { file?: string }).file ?? '', error: (error as Error).message };
      }
      const withAdded = (p: Project): Project => {
        const pageMetadata = { ...p.pageMetadata };
        for (const [pageId, title] of names) pageMetadata[pageId] = { ...pageMetadata[pageId], name: title };
        return { ...p, pdfs: [...p.pdfs, ...added], pageMetadata };
      };
      if (get().currentProject?.id !== target) {
        // Another project became current while the files opened: they belong to the one they
        // were chosen for, whose stored copy gets them (their extraction resumes when it opens).
        const copy = await deps.persistence.latestCopy(target);
        if (copy) deps.persistence.queueSave({ ...withAdded(copy), updatedAt: deps.now() });
        // Leaving could not close them, nor stop their extraction: that project does both again.
        dropUploaded(target, added);
        set({ isUploadingPdfs: false });
        return { ok: true, added: added.map((e) => e.id) };
      }
      set((s) =>
        applyProjectChange(s, deps, null, withAdded, {
          isUploadingPdfs: false,
          ...(s.currentPageId === null && added.length > 0 ? { currentPageId: pageIdOf(added[0].id, 0) } : {}),
        }),
      );
      for (const entry of added) takeEarly(entry.id)?.();
      return { ok: true, added: added.map((e) => e.id) };
    },

    deletePdf(id) {
      const project = get().currentProject;
      if (!project?.pdfs.some((p) => p.id === id)) return;
      const prefix = `${id}:`;
      const rest = project.pdfs.filter((p) => p.id !== id);
      const current = get().currentPageId;
      const movePage = current?.startsWith(prefix) ? { currentPageId: rest.length > 0 ? pageIdOf(rest[0].id, 0) : null } : {};
      change((p) => ({ ...p, pdfs: rest, markups: withoutPrefix(p.markups, prefix), pageMetadata: withoutPrefix(p.pageMetadata, prefix) }), movePage);
      get().stopIngestionsElsewhere();
      // No step of the history may bring back what was on its pages.
      get().history.forget(([member, key]) => (member === 'markups' || member === 'pageMetadata') && key?.startsWith(prefix) === true);
      const hadMarkups = Object.entries(project.markups).some(([key, list]) => key.startsWith(prefix) && list.length > 0);
      const remaining = get().currentProject?.markups;
      if (hadMarkups && remaining) {
        deps.markupSync.bulkLoad(remaining).catch((e) => console.warn('[R-Tree Sync] markup_bulk_load failed:', e));
      }
    },

    deletePage(pdfId, index) {
      const pdf = get().currentProject?.pdfs.find((p) => p.id === pdfId);
      if (!pdf || pdf.deletedPageIndices?.includes(index)) return;
      const next = { ...pdf, deletedPageIndices: [...(pdf.deletedPageIndices ?? []), index] };
      const current = get().currentPageId;
      const first = visibleIndices(next)[0];
      const movePage = current === pageIdOf(pdfId, index) ? { currentPageId: first === undefined ? null : pageIdOf(pdfId, first) } : {};
      change((p) => ({ ...p, pdfs: p.pdfs.map((e) => (e.id === pdfId ? next : e)) }), movePage);
    },

    renamePdf(id, name) {
      get().updatePdf(id, { name });
    },

    updatePdf(id, fields) {
      const project = get().currentProject;
      if (!project?.pdfs.some((p) => p.id === id)) return;
      change((p) => ({ ...p, pdfs: p.pdfs.map((e) => (e.id === id ? { ...e, ...fields } : e)) }));
    },

    renamePage(pageId, name) {
      if (!parsePageId(pageId)) return;
      change((p) => ({ ...p, pageMetadata: { ...p.pageMetadata, [pageId]: { ...p.pageMetadata[pageId], name } } }));
    },

    batchRenamePages(pdfId, names) {
      const entries = Object.entries(names).filter(([, n]) => typeof n === 'string' && n.trim() !== '');
      if (entries.length === 0) return;
      change((p) => {
        const pageMetadata = { ...p.pageMetadata };
        for (const [index, n] of entries) {
          const key = pageIdOf(pdfId, Number(index));
          pageMetadata[key] = { ...pageMetadata[key], name: n.trim() };
        }
        return { ...p, pageMetadata };
      });
    },
  };
}
