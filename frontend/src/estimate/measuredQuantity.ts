import { evaluateFormula } from '../formula/formulaEngine';
import type { MarkupData } from '../markups/types';
import { convertArea, convertLength } from '../units/conversions';
import { formatQuantity } from '../units/formats';
import { finiteOr0, formulaBindings, textOf, variablesOf } from './readProperties';

/** Markups that carry no estimate quantity. */
const UNPRICED_TYPES: ReadonlySet<string> = new Set(['legend', 'ruler', 'note', 'draw', 'highlight']);

export function isPricedMarkup(markup: Pick<MarkupData, 'type'>): boolean {
  return !UNPRICED_TYPES.has(markup.type);
}

/**
 * The markup's quantity in its own unit at its page's scale: areas negative when their value is
 * negative or they are deductions (unless `keepSign`), counts their count, anything else 0.
 */
export function measuredQuantity(markup: MarkupData, pixelsPerFoot: number, keepSign = false): number {
  const p = markup.properties;
  const unit = textOf(p.unit);
  const value = p.value;
  if (markup.type === 'area') {
    if (typeof value !== 'number') return 0;
    const negative = value < 0 || (!keepSign && p.deduction === true);
    return (negative ? -1 : 1) * convertArea(Math.abs(value), unit, pixelsPerFoot);
  }
  if (markup.type === 'linear' || markup.type === 'segment') return typeof value === 'number' ? convertLength(value, unit, pixelsPerFoot) : 0;
  if (markup.type === 'count') return finiteOr0(p.count);
  return 0;
}

/** The markup's main formula over qty, or null without one or when it does not evaluate. */
export function markupFormulaResult(markup: MarkupData, qty: number): number | null {
  const formula = markup.properties.formula;
  if (typeof formula !== 'string' || formula === '') return null;
  return evaluateFormula(formula, formulaBindings(variablesOf(markup.properties), qty));
}

/** The quantity text of the takeoff table and legends: "12 count", "24.00 ea", "0.0040 ft", "100.00 ft² (Ded)". */
export function markupQuantityText(markup: MarkupData, pixelsPerFoot: number): string {
  const p = markup.properties;
  if (markup.type === 'note') return textOf(p.text);
  if (!['area', 'linear', 'segment', 'count'].includes(markup.type)) return '-';
  const measured = measuredQuantity(markup, pixelsPerFoot, true);
  const result = markupFormulaResult(markup, measured);
  const hasFormula = typeof p.formula === 'string' && p.formula !== '';
  if (markup.type === 'count' && !hasFormula) return `${measured} count`;
  const text = formatQuantity(result ?? measured, textOf(p.unit));
  return markup.type === 'area' && p.deduction === true ? `${text} (Ded)` : text;
}
