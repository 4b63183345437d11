// The rows of the takeoff table: the current page's priced markups, each with its own quantity
// and price (waste, mark-up and sub-items belong to the estimate, not to this table).
import type { MarkupData } from '../markups/types';
import { formatLocaleNumber } from './numberText';
import { isPricedMarkup, markupFormulaResult, markupQuantityText, measuredQuantity } from './measuredQuantity';
import { finiteOr0, textOf } from './readProperties';

export interface TakeoffRow {
  id: string;
  markup: MarkupData;
  color: string;
  name: string;
  type: string;
  quantityDisplay: string;
  quantityValue: number;
  formulaDisplay: string;
  formulaValue: number | null;
  unitPrice: number;
  totalCost: number;
  group: string;
  isHidden: boolean;
}

const hasPath = (m: MarkupData) => Array.isArray(m.paths) && m.paths.some((p) => Array.isArray(p) && p.length > 0);

/** A row made for a markup record at a scale; an edit replaces the record, so the row is made again. */
export interface TakeoffRowCacheEntry {
  pixelsPerFoot: number;
  row: TakeoffRow;
}

/**
 * One row per priced markup with a path among the page's markups, in list order. With a cache,
 * an unchanged markup keeps its row object.
 */
export function takeoffRows(markups: readonly MarkupData[], pageId: string, pixelsPerFoot: number, cache?: WeakMap<MarkupData, TakeoffRowCacheEntry>): TakeoffRow[] {
  const rows: TakeoffRow[] = [];
  for (const markup of markups) {
    if (markup.pageId && markup.pageId !== pageId) continue;
    if (!isPricedMarkup(markup) || !hasPath(markup)) continue;
    const cached = cache?.get(markup);
    if (cached && cached.pixelsPerFoot === pixelsPerFoot) {
      rows.push(cached.row);
      continue;
    }
    const row = takeoffRow(markup, pixelsPerFoot);
    cache?.set(markup, { pixelsPerFoot, row });
    rows.push(row);
  }
  return rows;
}

function takeoffRow(markup: MarkupData, pixelsPerFoot: number): TakeoffRow {
  const p = markup.properties;
  const measured = measuredQuantity(markup, pixelsPerFoot);
  const formulaValue = markupFormulaResult(markup, measured);
  const quantity = formulaValue ?? measured;
  const unitPrice = finiteOr0(p.unitCost);
  return {
    id: markup.id,
    markup,
    color: textOf(p.color) || '#000',
    name: textOf(p.name) || markup.type,
    type: markup.type,
    quantityDisplay: markupQuantityText(markup, pixelsPerFoot),
    quantityValue: measured,
    formulaDisplay: formulaValue === null ? '-' : formatLocaleNumber(formulaValue),
    formulaValue,
    unitPrice,
    // An infinite formula result is priced as nothing, as in the estimate.
    totalCost: Number.isFinite(quantity) ? quantity * unitPrice : 0,
    group: textOf(p.group) || 'Ungrouped',
    isHidden: p.hidden === true,
  };
}
