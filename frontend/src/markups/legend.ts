import type { MarkupData, MarkupProperties, PageId } from './types';

/** A 300 by 400 world-unit box with its top-left corner at (50, 50), corners clockwise from top-left. */
export const NEW_LEGEND_RING = [
  { x: 50, y: 50 },
  { x: 350, y: 50 },
  { x: 350, y: 450 },
  { x: 50, y: 450 },
] as const;

export function findLegendMarkup(pageMarkups: readonly MarkupData[]): MarkupData | undefined {
  return pageMarkups.find((markup) => markup.type === 'legend');
}

/** The legend the legend toggle adds to a page. */
export function newLegendMarkup(id: string, pageId: PageId, legendDefaults: MarkupProperties): MarkupData {
  return {
    id,
    type: 'legend',
    pageId,
    paths: [NEW_LEGEND_RING.map((p) => ({ ...p }))],
    properties: {
      ...legendDefaults,
      color: legendDefaults.color ?? '#000000',
      backgroundColor: legendDefaults.backgroundColor ?? '#ffff00',
      alpha: legendDefaults.alpha ?? 0.9,
      hidden: false,
    },
  };
}
