// How the panel's editors read stored values and turn entries back into stored ones.
import { formulaBindings } from '../estimate/readProperties';
import { evaluateFormula } from '../formula/formulaEngine';

import { METRES_PER_FOOT } from '../units/constants';

export const PALETTE = ['#ef4444', '#f97316', '#eab308', '#16a34a', '#3b82f6', '#6366f1', '#a855f7', '#ec4899', '#0f0f12'] as const;

/** A number entry, or the fallback when it does not read as one. */
export function parsedNumber(text: string, fallback: number): number {
  if (text.trim() === '') return fallback;
  const n = Number(text);
  return Number.isFinite(n) ? n : fallback;
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The stored alpha as a whole percentage; a non-numeric alpha reads as the default. */
export function alphaPercent(alpha: unknown, fallback: number): number {
  const a = typeof alpha === 'number' && Number.isFinite(alpha) ? alpha : fallback;
  return Math.round(clamp(a, 0, 1) * 100);
}

/** An integer key shown within its range: a font size of 50 shows as 36. */
export function shownInteger(value: unknown, fallback: number, lo: number, hi: number): number {
  const v = typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : fallback;
  return clamp(v, lo, hi);
}

/** A real-world thickness entry in the display unit, stored in feet: at least 0.01 ft, 0.5 ft when unreadable. */
export function thicknessFeetFromEntry(text: string, metric: boolean): number {
  const v = Number(text);
  if (text.trim() === '' || !Number.isFinite(v)) return 0.5;
  return Math.max(0.01, metric ? v / METRES_PER_FOOT : v);
}

/** Stored feet in the display unit: feet with 2 decimals, metres with 3. */
export function thicknessShown(feet: unknown, metric: boolean): string {
  const f = typeof feet === 'number' && Number.isFinite(feet) ? feet : 0.5;
  return metric ? (f * METRES_PER_FOOT).toFixed(3) : f.toFixed(2);
}

/** A custom symbol size entry in the display unit, stored in feet; 0 when unreadable. */
export function symbolFeetFromEntry(text: string, metric: boolean): number {
  const v = Number(text);
  if (text.trim() === '' || !Number.isFinite(v)) return 0;
  return metric ? v / METRES_PER_FOOT : v;
}

export function lineTypeOf(value: unknown): 'solid' | 'dashed' | 'dotted' {
  return value === 'dashed' || value === 'dotted' ? value : 'solid';
}

export interface FormulaPreview {
  state: 'empty' | 'valid' | 'invalid';
  result: number | null;
}

interface NamedValue {
  name: string;
  value?: unknown;
}

/** The editor's preview: qty and Qty bound to the quantity, each variable to its value (10 when it has none). */
export function previewFormula(formula: string, variables: readonly NamedValue[], qty: number): FormulaPreview {
  if (formula.trim() === '') return { state: 'empty', result: null };
  const withValues = variables.map((v) => ({ name: v.name, value: v.value === undefined || v.value === null || v.value === '' ? 10 : v.value }));
  // The estimate's bindings, so that a variable named "qty" is overruled by the quantity here as there.
  const result = evaluateFormula(formula, formulaBindings(withValues, qty));
  return result === null ? { state: 'invalid', result: null } : { state: 'valid', result };
}

/** A chip's text appended to the formula, after a blank when the formula is not empty. */
export function withChip(formula: string, chip: string): string {
  return formula === '' ? chip : `${formula} ${chip}`;
}

