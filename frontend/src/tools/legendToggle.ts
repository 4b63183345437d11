import { findLegendMarkup, newLegendMarkup } from '../markups/legend';
import type { MarkupData, MarkupProperties, PageId } from '../markups/types';
import type { ToolRequest } from './types';

/** "Toggle Legend": removes the page's legend when it has one, else adds the standard legend box. */
export function legendToggleRequest(pageMarkups: readonly MarkupData[], pageId: PageId, legendDefaults: MarkupProperties, newId: () => string): ToolRequest {
  const legend = findLegendMarkup(pageMarkups);
  if (legend !== undefined) return { kind: 'deleteMarkup', id: legend.id };
  return { kind: 'addMarkup', markup: newLegendMarkup(newId(), pageId, legendDefaults) };
}
