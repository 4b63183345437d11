import { markupPageKey } from '../../markups/types';
import type { ToolRun } from '../ToolRun';
import type { ToolPointer } from '../types';
import type { PlacingState } from './machine';
import { IDLE, pointsOf, withRingVertex } from './machine';

/**
 * A cut-out: clicks collect a ring that Enter subtracts from the parent area as a hole. The
 * cut-out ends with the finish whatever came of it.
 */
export const cutoutTool = {
  initial: IDLE,
  press(state: PlacingState, event: ToolPointer, run: ToolRun): PlacingState {
    const points = withRingVertex(state, event);
    run.host.showPreview({ kind: 'shape', tool: 'area', points });
    return { phase: 'placing', points };
  },
  move(state: PlacingState, event: ToolPointer, run: ToolRun): PlacingState {
    if (state.phase === 'placing') run.host.showPreview({ kind: 'shape', tool: 'area', points: [...state.points, event.point] });
    return state;
  },
  finish(state: PlacingState, run: ToolRun): PlacingState {
    const points = pointsOf(state);
    if (points.length === 0) return state;
    const snap = run.snapshot();
    const parent = snap.cutoutParentId === null ? null : run.host.findMarkup(snap.cutoutParentId);
    if (points.length >= 3 && parent !== null && parent.type === 'area' && markupPageKey(parent.pageId) === snap.currentPageId) {
      const holeIndices = [...(parent.properties.holeIndices ?? []), parent.paths.length];
      run.writeShape(parent, [...parent.paths, points], { ...parent.properties, holeIndices });
    }
    run.request({ kind: 'cancelCutout' });
    run.host.showPreview(null);
    return IDLE;
  },
  points: pointsOf,
};
