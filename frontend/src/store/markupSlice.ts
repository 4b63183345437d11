import { findLegendMarkup, newLegendMarkup } from '../markups/legend';
import { findMarkup } from '../markups/lookup';
import { applyMarkupPatch, moveMarkupVertex, type MarkupEdit } from '../markups/markupEdits';
import { selectionWithout } from '../markups/selectionEdits';
import { isShapeless } from '../markups/shapelessMarkups';
import type { MarkupData, PageId } from '../markups/types';
import { markupPageKey } from '../markups/types';
import type { Project } from '../project/types';
import { cancelCutoutChange, startCutoutChange } from '../tools/toolSelection';
import { applyProjectChange } from './applyProjectChange';
import type { AppState, GetState, MarkupSlice, SetState, StoreDeps } from './types';

function withPageList(project: Project, pageId: PageId, list: MarkupData[]): Project {
  return { ...project, markups: { ...project.markups, [pageId]: list } };
}

export function createMarkupSlice(set: SetState, get: GetState, deps: StoreDeps): MarkupSlice {
  const change = (actionType: string | null, fn: (p: Project) => Project, extra?: Partial<AppState>) =>
    set((state) => applyProjectChange(state, deps, actionType, fn, extra));
  /** A markup's removal, which also takes it out of the selection. */
  const removal = (actionType: string, pageId: PageId, index: number, id: string) =>
    set((state) => applyProjectChange(state, deps, actionType, (p) => withPageList(p, pageId, p.markups[pageId].filter((_, i) => i !== index)), selectionWithout(state, [id]) ?? {}));

  /** Applies an edit of the markup at a known place: replaced in position, or deleted as empty. */
  function applyEdit(pageId: PageId, index: number, id: string, edit: MarkupEdit, replaceType: string) {
    if (edit.kind === 'delete') {
      removal('deleteMarkup-auto', pageId, index, id);
      deps.dirtyTracker.markDeleted(id);
      deps.markupSync.syncMarkupDelete(pageId, id);
      return;
    }
    // The history holds no markup without a shape: the edit that gives one its shape adds it.
    const stepType = isShapeless(get().currentProject!.markups[pageId][index]) ? 'addMarkup' : replaceType;
    change(stepType, (p) => withPageList(p, pageId, p.markups[pageId].map((m, i) => (i === index ? edit.markup : m))));
    deps.dirtyTracker.markDirty(id);
    deps.markupSync.syncMarkupUpdate(pageId, id, edit.markup);
  }

  function locate(id: string) {
    const state = get();
    const project = state.currentProject;
    if (!project) return null;
    const at = findMarkup(project.markups, state.currentPageId, id);
    return at && { ...at, markup: project.markups[at.pageId][at.index] };
  }

  function remove(id: string): void {
    const at = locate(id);
    if (!at) return;
    removal('deleteMarkup', at.pageId, at.index, id);
    deps.dirtyTracker.markDeleted(id);
    deps.markupSync.syncMarkupDelete(at.pageId, id);
  }

  return {
    selectedMarkupIds: [],
    selectedPointIndices: {},
    selectedShapeIndices: {},
    selectionRev: 0,
    clipboard: null,
    isCutoutMode: false,
    cutoutParentId: null,
    isCuttingOut: false,
    recordingMarkupId: null,
    pendingDeleteMarkupId: null,

    addMarkup(markup) {
      if (!get().currentProject) return;
      // Filed and mirrored under the same page id, "default" for a markup made with no page.
      const pageId = markupPageKey(markup.pageId);
      const filed = markup.pageId === pageId ? markup : { ...markup, pageId };
      change('addMarkup', (p) => withPageList(p, pageId, [...(p.markups[pageId] ?? []), filed]));
      deps.dirtyTracker.markAdded(filed.id);
      deps.markupSync.syncMarkupAdd(filed);
    },

    updateMarkup(id, patch) {
      const at = locate(id);
      if (!at) return;
      applyEdit(at.pageId, at.index, id, applyMarkupPatch(at.markup, patch), 'updateMarkup');
    },

    deleteMarkup(id) {
      const at = locate(id);
      if (!at) return;
      const subItems = at.markup.properties.subItems;
      if (Array.isArray(subItems) && subItems.length > 0) {
        set({ pendingDeleteMarkupId: id });
        return;
      }
      remove(id);
    },

    confirmDeleteMarkup() {
      const id = get().pendingDeleteMarkupId;
      if (id === null) return;
      remove(id);
      set({ pendingDeleteMarkupId: null });
    },

    setPendingDeleteMarkupId(id) {
      set({ pendingDeleteMarkupId: id });
    },

    toggleMarkupVisibility(id) {
      const at = locate(id);
      if (!at) return;
      const toggled = { ...at.markup, properties: { ...at.markup.properties, hidden: !at.markup.properties.hidden } };
      change('toggleVisibility', (p) => withPageList(p, at.pageId, p.markups[at.pageId].map((m, i) => (i === at.index ? toggled : m))));
      deps.dirtyTracker.markDirty(id);
    },

    moveVertex(id, pathIndex, pointIndex, delta) {
      const state = get();
      const pageId = markupPageKey(state.currentPageId);
      const list = state.currentProject?.markups[pageId];
      const index = list?.findIndex((m) => m.id === id) ?? -1;
      if (!list || index < 0) return;
      const edit = moveMarkupVertex(list[index], pathIndex, pointIndex, delta);
      if (edit) applyEdit(pageId, index, id, edit, 'moveVertex');
    },

    toggleLegend() {
      const state = get();
      if (!state.currentProject) return;
      const pageId = markupPageKey(state.currentPageId);
      const legend = findLegendMarkup(state.currentProject.markups[pageId] ?? []);
      if (legend) state.deleteMarkup(legend.id);
      else state.addMarkup(newLegendMarkup(deps.newId(), pageId, state.toolDefaults.legend));
    },

    setSelectedMarkupIds(ids) {
      const s = get();
      if (ids.length === s.selectedMarkupIds.length && ids.every((id, i) => id === s.selectedMarkupIds[i])) return;
      set({ selectedMarkupIds: ids, selectedPointIndices: {}, selectedShapeIndices: {}, selectionRev: s.selectionRev + 1 });
    },
    setRecordingMarkupId: (id) => set({ recordingMarkupId: id }),
    startCutout(areaMarkupId) {
      const change = startCutoutChange(areaMarkupId);
      set(change.state);
      get().setSelectedMarkupIds(change.selection ?? []);
    },
    cancelCutout: () => set(cancelCutoutChange().state),
  };
}
