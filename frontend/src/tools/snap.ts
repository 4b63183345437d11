import type { Point } from '../geometry/types';
import type { MarkupData } from '../markups/types';
import type { ToolSnapshot } from './types';

/** How near (world units) a vertex must be to pull the pointer onto it. */
export const SNAP_RADIUS = 12;

/**
 * The vertex of the page's markups (legends aside, hidden ones included) nearest to the point and
 * strictly within the radius; the first in list order on a tie; null when none is that near.
 */
export function findSnapPoint(point: Point, markups: readonly MarkupData[], radius = SNAP_RADIUS): Point | null {
  let best: Point | null = null;
  let bestDistance = radius;
  for (const markup of markups) {
    if (markup.type === 'legend') continue;
    for (const path of markup.paths) {
      for (const vertex of path) {
        const d = Math.hypot(vertex.x - point.x, vertex.y - point.y);
        if (d < bestDistance) {
          best = vertex;
          bestDistance = d;
        }
      }
    }
  }
  return best;
}

/** Snapping applies to drawing tools and calibration; Shift inverts the preference, calibration always snaps. */
export function snappingApplies(snap: Pick<ToolSnapshot, 'activeTool' | 'isCalibrating' | 'snapEnabled'>, shift: boolean): boolean {
  if (snap.isCalibrating) return true;
  return snap.activeTool !== 'select' && snap.snapEnabled !== shift;
}
