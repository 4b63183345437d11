import type { Point } from '../geometry/types';
import type { AutoCountCandidate, Region, ToolRequest } from './types';

function boxContains(box: Region, p: Point): boolean {
  return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height;
}

/**
 * A click on the page while the auto-count panel has its sample region: the last candidate of
 * the page whose box holds the point flips between accepted and rejected; a click on no candidate
 * adds a manual one the size of the sample region.
 */
export function autoCountClick(
  candidates: readonly AutoCountCandidate[],
  pageId: string,
  region: Region,
  point: Point,
  newId: () => string,
): ToolRequest {
  for (let i = candidates.length - 1; i >= 0; i--) {
    const candidate = candidates[i];
    if (candidate.pageId !== pageId || !boxContains(candidate.bbox, point)) continue;
    const status = candidate.status === 'accepted' ? 'rejected' : 'accepted';
    return { kind: 'updateAutoCountCandidate', id: candidate.id, patch: { status, userModified: true } };
  }
  return {
    kind: 'addAutoCountCandidate',
    candidate: {
      id: newId(),
      pageId,
      center: point,
      bbox: { x: point.x - region.width / 2, y: point.y - region.height / 2, width: region.width, height: region.height },
      score: 1,
      status: 'accepted',
      manual: true,
      userModified: true,
    },
  };
}
