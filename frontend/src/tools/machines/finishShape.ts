import type { Point } from '../../geometry/types';
import { minimumPathPoints } from '../../markups/pathRules';
import { markupPageKey } from '../../markups/types';
import type { ToolRun } from '../ToolRun';
import type { DrawingTool } from '../types';

/** Tools whose next shapes go on into the same markup after a finished one. */
const KEEP_ACTIVE_AFTER_FINISH: ReadonlySet<DrawingTool> = new Set(['area', 'linear', 'draw', 'segment']);

/**
 * Closes the shape in progress: enough points become another path of the active markup (when it
 * is on the current page); too few drop it, and the markup too when it has no path yet. Does
 * nothing without points. An undo may have taken the active markup away meanwhile: the points
 * shown are still the user's shape, so they go into the markup the tool settles on now.
 */
export function finishShape(run: ToolRun, tool: DrawingTool, points: Point[]): void {
  if (points.length === 0) return;
  const enough = points.length >= minimumPathPoints(tool);
  const markup = run.active() ?? (enough ? run.settle(tool) : null);
  if (markup !== null && markupPageKey(markup.pageId) === run.snapshot().currentPageId) {
    if (enough) run.writeShape(markup, [...markup.paths, points]);
    else if (markup.paths.length === 0) {
      run.request({ kind: 'deleteMarkup', id: markup.id });
      run.adopt(null);
    }
  }
  if (!KEEP_ACTIVE_AFTER_FINISH.has(tool) && !run.isRecording()) run.forget();
  run.host.showPreview(null);
}
