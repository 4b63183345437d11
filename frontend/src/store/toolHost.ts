// The drawing tools' view of the store: fresh reads for every event and their requests applied
// through the store's own actions.
import { findMarkup } from '../markups/lookup';
import type { MarkupData } from '../markups/types';
import { markupPageKey } from '../markups/types';
import { ACTIVE_TOOLS, type ActiveTool, type DrawingPreview, type ToolHost, type ToolRequest, type ToolSnapshot } from '../tools/types';
import type { AppStore } from './createAppStore';

/** `showPreview` draws on the canvas's drawing layer; `newId` makes markup ids. */
export function createStoreToolHost(store: AppStore, showPreview: (preview: DrawingPreview | null) => void, newId: () => string): ToolHost {
  const state = () => store.getState();
  return {
    snapshot(): ToolSnapshot {
      const s = state();
      return {
        activeTool: (ACTIVE_TOOLS as readonly string[]).includes(s.activeTool) ? (s.activeTool as ActiveTool) : 'select',
        currentPageId: markupPageKey(s.currentPageId),
        toolDefaults: s.toolDefaults,
        recordingMarkupId: s.recordingMarkupId,
        cutoutParentId: s.cutoutParentId,
        isCuttingOut: s.isCuttingOut,
        isCalibrating: s.isCalibrating,
        isBatchRenameActive: s.isBatchRenameActive,
        isAutoCountActive: s.isAutoCountActive,
        autoCountRegion: s.autoCountRegion,
        autoCountCandidates: s.autoCountCandidates,
        selectedMarkupIds: s.selectedMarkupIds,
        snapEnabled: s.preferences.snapEnabled,
        comparing: s.compare.active,
        readOnly: false,
      };
    },
    findMarkup(id): MarkupData | null {
      const s = state();
      const markups = s.currentProject?.markups ?? {};
      const at = findMarkup(markups, s.currentPageId, id);
      return at === null ? null : markups[at.pageId][at.index];
    },
    pageMarkups: (pageId) => state().currentProject?.markups[pageId] ?? [],
    request(request: ToolRequest) {
      const s = state();
      switch (request.kind) {
        case 'addMarkup':
          return s.addMarkup(request.markup);
        case 'updateMarkup':
          return s.updateMarkup(request.id, request.patch);
        case 'deleteMarkup':
          // A tool deletes only markups that have no shape or measure nothing: one that carries
          // sub-items from a template goes without the question the user's own delete asks.
          s.setPendingDeleteMarkupId(request.id);
          return s.confirmDeleteMarkup();
        case 'setSelection':
          return s.setSelectedMarkupIds(request.ids);
        case 'setActiveTool':
          return s.setActiveTool(request.tool);
        case 'setRecordingMarkupId':
          return s.setRecordingMarkupId(request.id);
        case 'cancelCutout':
          return s.cancelCutout();
        case 'openNoteDialog':
          return s.openNoteDialog(request.noteId);
        case 'openCalibrationDialog':
          return s.openCalibrationDialog(request.distance);
        case 'setBatchRenameRegion':
          return s.setBatchRenameRegion(request.region);
        case 'setAutoCountRegion':
          return s.setAutoCountRegion(request.region);
        case 'updateAutoCountCandidate':
          return s.updateAutoCountCandidate(request.id, request.patch);
        case 'addAutoCountCandidate':
          return s.addAutoCountCandidate(request.candidate);
      }
    },
    showPreview,
    newId,
  };
}
