import { distance } from '../../geometry/primitives';
import type { Point } from '../../geometry/types';
import type { MarkupData } from '../../markups/types';
import type { ToolRun } from '../ToolRun';
import type { DrawingTool } from '../types';
import type { PlacingState, ToolMachine } from './machine';
import { IDLE, placingTool, withPoint } from './machine';

/** Below this length in world units a ruler measures nothing and leaves no markup. */
export const MIN_RULER_LENGTH = 0.1;

/** A tool whose shape is complete at its second press; `complete` writes the pair. */
function twoPointTool(tool: DrawingTool, complete: (run: ToolRun, markup: MarkupData, pair: Point[]) => void): ToolMachine<PlacingState> {
  return placingTool(tool, (state, event, run) => {
    const points = withPoint(state, event.point);
    const markup = run.settle(tool);
    if (points.length < 2) return { phase: 'placing', points };
    complete(run, markup, points);
    run.host.showPreview(null);
    return IDLE;
  });
}

/** Segment: every two clicks add another separate distance to the same segment markup. */
export const segmentTool = twoPointTool('segment', (run, markup, pair) => {
  run.writeShape(markup, [...markup.paths, pair]);
});

/** Ruler: every two clicks make a ruler of their own. */
export const rulerTool = twoPointTool('ruler', (run, markup, pair) => {
  if (distance(pair[0], pair[1]) > MIN_RULER_LENGTH) run.request({ kind: 'updateMarkup', id: markup.id, patch: { paths: [pair] } });
  else run.request({ kind: 'deleteMarkup', id: markup.id });
  run.adopt(null);
});

/**
 * Note: the arrow from the first click (its tip) to the second (the text anchor), then the note
 * dialog asks for the text and the select tool takes over.
 */
export const noteTool = twoPointTool('note', (run, markup, pair) => {
  run.writeShape(markup, [...markup.paths, pair]);
  run.request({ kind: 'openNoteDialog', noteId: markup.id });
  run.request({ kind: 'setActiveTool', tool: 'select' });
  run.stopRecording();
  run.forget();
});
