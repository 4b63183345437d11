import type { PlacingState, ToolMachine } from './machine';
import { IDLE, notHandled, pointsOf } from './machine';

/** Count: every click adds one counted position to the same count markup. */
export const countTool: ToolMachine<PlacingState> = {
  tool: 'count',
  initial: IDLE,
  press(_state, event, run) {
    const markup = run.settle('count');
    const [first = [], ...rest] = markup.paths;
    run.writeShape(markup, [[...first, event.point], ...rest]);
    return IDLE;
  },
  move: (state) => state,
  release: notHandled,
  finish: () => IDLE,
  points: pointsOf,
};
