import { distance } from '../../geometry/primitives';
import { finishShape } from './finishShape';
import type { PlacingState, ToolMachine } from './machine';
import { IDLE, pointsOf } from './machine';

/** A freehand stroke takes a pointer point only this far (world units) from the last one. */
export const DRAW_POINT_SPACING = 5;

/** Freehand draw: a press starts a stroke, moves extend it, the release stores it and hands back to select. */
export const drawTool: ToolMachine<PlacingState> = {
  tool: 'draw',
  initial: IDLE,
  press(_state, event, run) {
    const points = [event.point];
    run.settle('draw');
    run.host.showPreview({ kind: 'shape', tool: 'draw', points });
    return { phase: 'placing', points };
  },
  move(state, event, run) {
    if (state.phase !== 'placing') return state;
    const last = state.points[state.points.length - 1];
    if (distance(last, event.raw) <= DRAW_POINT_SPACING) return state;
    const points = [...state.points, event.raw];
    run.host.showPreview({ kind: 'shape', tool: 'draw', points });
    return { phase: 'placing', points };
  },
  release(state, _event, run) {
    if (state.phase !== 'placing') return { state, handled: false };
    const markup = run.active();
    if (markup !== null && state.points.length > 1) run.writeShape(markup, [...markup.paths, state.points]);
    run.host.showPreview(null);
    run.stopRecording();
    run.request({ kind: 'setActiveTool', tool: 'select' });
    run.forget();
    return { state: IDLE, handled: true };
  },
  finish(state, run) {
    finishShape(run, 'draw', pointsOf(state));
    return IDLE;
  },
  points: pointsOf,
};
