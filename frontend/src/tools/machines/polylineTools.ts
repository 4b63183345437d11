import type { Point } from '../../geometry/types';
import type { PlacingState, ToolMachine } from './machine';
import { IDLE, placingTool, pointsOf, withRingVertex, withVertex } from './machine';

/** The ring P0, (P1.x, P0.y), P1, (P0.x, P1.y): the rectangle with the two points as corners. */
export function rectangleRing(a: Point, b: Point): Point[] {
  return [a, { x: b.x, y: a.y }, b, { x: a.x, y: b.y }];
}

/** Clicks collect points; Enter (or a tool change) ends them as another path of the markup. */
function polyline(tool: 'area' | 'linear'): ToolMachine<PlacingState> {
  // A run may end where it began (a wall around a room); a ring closes by itself.
  const addVertex = tool === 'area' ? withRingVertex : withVertex;
  return placingTool(tool, (state, event, run) => {
    const points = addVertex(state, event);
    run.settle(tool);
    run.host.showPreview({ kind: 'shape', tool, points });
    return { phase: 'placing', points };
  });
}

const areaPolygon = polyline('area');

/**
 * Area: clicks collect a ring that Enter closes into another ring of the same area markup; a
 * Shift-click at the second point closes a rectangle at once and the next click starts a new area.
 */
export const areaTool: ToolMachine<PlacingState> = {
  ...areaPolygon,
  press(state, event, run) {
    const first = pointsOf(state)[0];
    if (!event.shift || pointsOf(state).length !== 1) return areaPolygon.press(state, event, run);
    const markup = run.settle('area');
    run.writeShape(markup, [...markup.paths, rectangleRing(first, event.point)]);
    run.host.showPreview(null);
    if (!run.isRecording()) run.forget();
    return IDLE;
  },
  move(state, event, run) {
    const points = pointsOf(state);
    if (points.length !== 1 || !event.shift) return areaPolygon.move(state, event, run);
    run.host.showPreview({ kind: 'shape', tool: 'area', points: [...rectangleRing(points[0], event.point), points[0]] });
    return state;
  },
};

/** Linear: clicks collect a run that Enter ends as another path of the same linear markup. */
export const linearTool = polyline('linear');
