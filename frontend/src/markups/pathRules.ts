import type { MarkupType } from './types';

/** Points a path of the type needs: 3 for an area ring or a highlight shape, 1 per counted position, else 2. */
export function minimumPathPoints(type: MarkupType): number {
  if (type === 'area' || type === 'highlight') return 3;
  if (type === 'count') return 1;
  return 2;
}

/** Below this magnitude an area, run or segment measures nothing and an edit removes it. */
export const EMPTY_MEASUREMENT_LIMIT = 0.0001;
