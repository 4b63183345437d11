import type { Point } from '../../geometry/types';
import type { ToolRun } from '../ToolRun';
import type { Region } from '../types';

/** Which panel the dragged region is for. */
export type RegionTarget = 'batchRename' | 'autoCount';

export type RegionDragState = { phase: 'idle' } | { phase: 'dragging'; target: RegionTarget; start: Point };

export const REGION_COLOR = 0x10b981;

/** A region smaller than this in either direction (world units) is a slip and sets nothing. */
export const MIN_REGION_SIDE = 5;

const IDLE: RegionDragState = { phase: 'idle' };

export function regionBetween(a: Point, b: Point): Region {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

/** The region drags of the batch-rename and auto-count panels. */
export const regionDrag = {
  initial: IDLE,
  press(target: RegionTarget, start: Point): RegionDragState {
    return { phase: 'dragging', target, start };
  },
  move(state: RegionDragState, point: Point, run: ToolRun): RegionDragState {
    if (state.phase === 'dragging') {
      run.host.showPreview({ kind: 'rect', from: state.start, to: point, fill: REGION_COLOR, fillAlpha: 0.2, stroke: REGION_COLOR, strokeWidth: 2 });
    }
    return state;
  },
  /** Handled only when a drag for that panel was running. */
  release(state: RegionDragState, target: RegionTarget, point: Point, run: ToolRun): { state: RegionDragState; handled: boolean } {
    if (state.phase !== 'dragging' || state.target !== target) return { state, handled: false };
    run.host.showPreview(null);
    const region = regionBetween(state.start, point);
    if (region.width > MIN_REGION_SIDE && region.height > MIN_REGION_SIDE) {
      run.request(target === 'batchRename' ? { kind: 'setBatchRenameRegion', region } : { kind: 'setAutoCountRegion', region });
    }
    return { state: IDLE, handled: true };
  },
};
