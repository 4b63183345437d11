import type { MarkupData } from '../markups/types';
import { convertArea, convertLength } from '../units/conversions';
import { formatQuantity } from '../units/formats';

export interface LegendItem {
  name: string;
  color: string;
  quantity: string;
}

/** The quantity text of an area, linear or segment markup at its page's scale. */
export type QuantityText = (markup: MarkupData, pixelsPerFoot: number) => string;

/**
 * The quantity text without formulas: the measured quantity in the markup's unit, " (Ded)" for
 * deductions. Callers that evaluate formulas pass their own.
 */
export const measuredQuantityText: QuantityText = (markup, pixelsPerFoot) => {
  const p = markup.properties;
  const unit = typeof p.unit === 'string' ? p.unit : '';
  const value = typeof p.value === 'number' ? p.value : 0;
  const quantity =
    markup.type === 'area'
      ? (value < 0 || p.deduction === true ? -1 : 1) * convertArea(Math.abs(value), unit, pixelsPerFoot)
      : convertLength(value, unit, pixelsPerFoot);
  const text = formatQuantity(quantity, unit);
  return markup.type === 'area' && p.deduction === true ? `${text} (Ded)` : text;
};

/** One row per visible count, area, linear or segment markup, in list order. */
export function buildLegendItems(
  markups: readonly MarkupData[],
  pixelsPerFoot: number,
  quantityText: QuantityText = measuredQuantityText,
): LegendItem[] {
  const items: LegendItem[] = [];
  for (const markup of markups) {
    const p = markup.properties;
    if (markup.type === 'legend' || p.hidden === true) continue;
    const name = typeof p.name === 'string' && p.name !== '' ? p.name : 'Unnamed';
    const color = typeof p.color === 'string' && p.color !== '' ? p.color : '#000000';
    if (markup.type === 'count') {
      const counted = typeof p.count === 'number' && p.count !== 0 ? p.count : markup.paths.reduce((n, path) => n + path.length, 0);
      items.push({ name, color, quantity: `${counted} Ct` });
    } else if (markup.type === 'area' || markup.type === 'linear' || markup.type === 'segment') {
      items.push({ name, color, quantity: quantityText(markup, pixelsPerFoot) });
    }
  }
  return items;
}
