import { distance } from '../../geometry/primitives';
import type { ToolRun } from '../ToolRun';
import type { ToolPointer } from '../types';
import type { PlacingState } from './machine';
import { IDLE } from './machine';

export const CALIBRATION_LINE_COLOR = 0x3b82f6;

/** Calibration: two clicks on the page give the distance the calibration dialog asks a length for. */
export const calibrationClicks = {
  initial: IDLE,
  press(state: PlacingState, event: ToolPointer, run: ToolRun): PlacingState {
    if (state.phase === 'idle') return { phase: 'placing', points: [event.point] };
    run.host.showPreview(null);
    run.request({ kind: 'openCalibrationDialog', distance: distance(state.points[0], event.point) });
    return IDLE;
  },
  move(state: PlacingState, event: ToolPointer, run: ToolRun): PlacingState {
    if (state.phase === 'placing') {
      run.host.showPreview({ kind: 'line', from: state.points[0], to: event.point, width: 2, color: CALIBRATION_LINE_COLOR });
    }
    return state;
  },
};
