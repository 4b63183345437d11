// Selection, clipboard and undo history actions of the store: every edit is one project change
// (one undo step), mirrored into the native markup store.
import type { Point } from '../geometry/types';
import { HistoryManager } from '../history/HistoryManager';
import { withoutShapelessMarkups } from '../markups/shapelessMarkups';
import { deleteSelectionEdit, moveSelectionEdit, pastedCopies, selectionWithout, type ListEdit } from '../markups/selectionEdits';
import type { MarkupData, PageId } from '../markups/types';
import { markupPageKey } from '../markups/types';
import type { Project } from '../project/types';
import { applyProjectChange } from './applyProjectChange';
import type { EditSlice, GetState, SetState, StoreDeps } from './types';

export const HISTORY_TEXTS = {
  undoResyncLog: '[History] R-Tree resync failed on undo; spatial queries may be stale',
  redoResyncLog: '[History] R-Tree resync failed on redo; spatial queries may be stale',
  undoResyncToast: 'Undo synced UI but spatial index failed — try saving and reopening.',
  redoResyncToast: 'Redo synced UI but spatial index failed — try saving and reopening.',
  stepDropped: (direction: 'Undo' | 'Redo', actionType: string) => `${direction} of "${actionType}" could not be applied and was dropped.`,
  hiddenSkipped: (n: number) => `${n} hidden item${n > 1 ? 's' : ''} skipped.`,
} as const;

/**
 * A drawing tool adds its markup at the first press, before it has a shape: the steps never hold
 * such a markup, so the step that gives it its shape adds it whole, a step of another kind taken
 * meanwhile is a step of its own, and no undo or redo lands on a markup that is drawn nowhere.
 */
export function createHistory(): HistoryManager<Project> {
  return new HistoryManager<Project>(100, Date.now, withoutShapelessMarkups);
}

export function createEditActions(set: SetState, get: GetState, deps: StoreDeps): EditSlice {
  const pageOf = (): PageId => markupPageKey(get().currentPageId);

  /** Writes an edit of the current page's list as one change of the given type and mirrors it. */
  function commit(actionType: string, pageId: PageId, edit: ListEdit, added: MarkupData[] = []): void {
    set((state) => applyProjectChange(state, deps, actionType, (p) => ({ ...p, markups: { ...p.markups, [pageId]: edit.list } }), selectionWithout(state, edit.deleted) ?? {}));
    for (const id of edit.deleted) {
      deps.dirtyTracker.markDeleted(id);
      deps.markupSync.syncMarkupDelete(pageId, id);
    }
    for (const markup of edit.changed) {
      deps.dirtyTracker.markDirty(markup.id);
      deps.markupSync.syncMarkupUpdate(pageId, markup.id, markup);
    }
    for (const markup of added) {
      deps.dirtyTracker.markAdded(markup.id);
      deps.markupSync.syncMarkupAdd(markup);
    }
  }

  async function step(direction: 'Undo' | 'Redo'): Promise<void> {
    const state = get();
    const current = state.currentProject;
    if (!current) return;
    const result = direction === 'Undo' ? state.history.undo(current) : state.history.redo(current);
    if (!result) return;
    if (!result.ok) {
      deps.notify?.warning(HISTORY_TEXTS.stepDropped(direction, result.actionType));
      return;
    }
    const project = { ...result.project, updatedAt: deps.now() };
    set({ currentProject: project });
    deps.persistence.queueSave(project);
    // Only what the step changed needs drawing again; the native store takes the whole set.
    for (const [pageId, list] of Object.entries(project.markups)) {
      const previous = current.markups[pageId];
      list.forEach((m, i) => previous?.[i] !== m && deps.dirtyTracker.markDirty(m.id));
    }
    try {
      await deps.markupSync.bulkLoad(project.markups);
    } catch (error) {
      console.error(direction === 'Undo' ? HISTORY_TEXTS.undoResyncLog : HISTORY_TEXTS.redoResyncLog, error);
      deps.notify?.error(direction === 'Undo' ? HISTORY_TEXTS.undoResyncToast : HISTORY_TEXTS.redoResyncToast);
    }
  }

  const pageList = (): MarkupData[] | null => get().currentProject?.markups[pageOf()] ?? null;

  return {
    setSelection(ids, points = {}, shapes = {}) {
      set((s) => ({ selectedMarkupIds: ids, selectedPointIndices: points, selectedShapeIndices: shapes, selectionRev: s.selectionRev + 1 }));
    },

    deleteSelection() {
      const state = get();
      const list = pageList();
      if (!list || state.selectedMarkupIds.length === 0) return;
      const edit = deleteSelectionEdit(list, state);
      if (edit.hiddenSkipped > 0) deps.notify?.info?.(HISTORY_TEXTS.hiddenSkipped(edit.hiddenSkipped));
      commit('deleteSelection', pageOf(), edit);
      get().setSelection([]);
    },

    moveSelection(delta: Point) {
      const state = get();
      const list = pageList();
      if (!list || state.selectedMarkupIds.length === 0 || (delta.x === 0 && delta.y === 0)) return;
      commit('moveSelection', pageOf(), moveSelectionEdit(list, state, delta));
    },

    copySelection() {
      const state = get();
      const selected = new Set(state.selectedMarkupIds);
      const copied = (pageList() ?? []).filter((m) => selected.has(m.id));
      set({ clipboard: copied.length > 0 ? copied : null });
    },

    paste() {
      const { clipboard, currentProject } = get();
      if (!clipboard || !currentProject) return;
      const pageId = pageOf();
      const copies = pastedCopies(clipboard, pageId, deps.newId);
      commit('paste', pageId, { list: [...(pageList() ?? []), ...copies], deleted: [], changed: [] }, copies);
      get().setSelection(copies.map((m) => m.id));
    },

    setCutoutMode: (on) => set({ isCutoutMode: on }),

    startHistoryBatch() {
      const project = get().currentProject;
      if (project) get().history.startBatch(project);
    },

    endHistoryBatch(actionType) {
      const project = get().currentProject;
      if (project) get().history.endBatch(project, actionType);
      else get().history.cancelBatch();
    },

    undo: () => step('Undo'),
    redo: () => step('Redo'),
  };
}
