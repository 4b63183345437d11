import type { MarkupType } from '../markups/types';

// Stacking inside the markups and labels layers, and of the screen-space overlay on the stage.
export const Z_AREA = 5;
export const Z_LINE_LIKE = 10;
export const Z_LEGEND = 1000;
export const Z_SEARCH_HIGHLIGHT = 600;
export const Z_LABEL = 500;
export const Z_LEGEND_LABEL = 1001;
export const Z_AUTOCOUNT_OVERLAY = 900;

/** Layer z values inside the main container. */
export const LAYER_Z = { page: 1, compare: 2, markups: 10, labels: 20, hover: 25, drawing: 30 } as const;

export function markupZ(type: MarkupType): number {
  if (type === 'area') return Z_AREA;
  if (type === 'legend') return Z_LEGEND;
  return Z_LINE_LIKE;
}
