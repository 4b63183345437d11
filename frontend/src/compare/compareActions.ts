// The store's page comparison actions (UI slice key `compare`).
import type { Point } from '../geometry/types';
import type { PageId } from '../markups/types';
import type { GetState, SetState } from '../store/types';
import { comparablePages } from './comparePages';
import * as T from './compareState';

export interface CompareActions {
  compare: T.CompareState;
  /** Compares the current page with `target`, or else with the first other page. */
  startCompare(target?: PageId | null): void;
  stopCompare(): void;
  setCompareTargetPage(pageId: PageId): void;
  setCompareOpacity(value: number): void;
  setCompareLayerVisibility(layer: T.CompareLayerName, visible: boolean): void;
  setCompareAlignmentMode(mode: T.AlignmentMode): void;
  resetCompareAlignment(): void;
  nudgeCompare(delta: Point): void;
  recordCompareAlignmentPoint(point: Point): void;
}

export function createCompareActions(set: SetState, get: GetState): CompareActions {
  const update = (change: (s: T.CompareState) => T.CompareState) => set((state) => ({ compare: change(state.compare) }));
  // The canvas belongs to the comparison: no drawing tool, no recording into an item, no panel
  // that boxes regions on the page.
  const toSelectTool = () => {
    const s = get();
    if (s.activeTool !== 'select' || s.recordingMarkupId !== null || s.isCutoutMode) s.setActiveTool('select');
    if (s.isAutoCountActive) s.clearAutoCount();
    if (s.isBatchRenameActive) s.setIsBatchRenameActive(false);
  };
  return {
    compare: T.INITIAL_COMPARE,
    startCompare(target) {
      const s = get();
      const chosen = target ?? comparablePages(s.currentProject, s.currentPageId)[0]?.pageId ?? null;
      toSelectTool();
      update((c) => T.started(c, chosen));
    },
    stopCompare: () => update(T.stopped),
    setCompareTargetPage: (pageId) => update((c) => T.withTarget(c, pageId)),
    setCompareOpacity: (value) => update((c) => T.withOpacity(c, value)),
    setCompareLayerVisibility: (layer, visible) => update((c) => T.withLayerVisible(c, layer, visible)),
    setCompareAlignmentMode(mode) {
      toSelectTool();
      update((c) => T.withMode(c, mode));
    },
    resetCompareAlignment: () => update(T.reset),
    nudgeCompare: (delta) => update((c) => T.nudged(c, delta)),
    recordCompareAlignmentPoint: (point) => update((c) => T.withAlignmentPoint(c, point)),
  };
}
