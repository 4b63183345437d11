// Markup properties come from project files and templates: every reader here checks what it finds.
import type { MarkupProperties } from '../markups/types';

export interface FormulaVariable {
  name: string;
  value: unknown;
}

export interface SubItemSpec {
  name: string;
  quantityFormula: string;
  unit: string;
  unitPrice: number;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A finite number, else 0: a missing or non-numeric price, percentage or count reads as 0. */
export function finiteOr0(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The named variables of a markup; entries that are not records with a text name are passed over. */
export function variablesOf(properties: MarkupProperties): FormulaVariable[] {
  const list = properties.variables;
  if (!Array.isArray(list)) return [];
  const out: FormulaVariable[] = [];
  for (const v of list) if (isRecord(v) && typeof v.name === 'string') out.push({ name: v.name, value: v.value });
  return out;
}

export function subItemsOf(properties: MarkupProperties): SubItemSpec[] {
  const list = properties.subItems;
  if (!Array.isArray(list)) return [];
  const out: SubItemSpec[] = [];
  for (const s of list) {
    if (!isRecord(s)) continue;
    out.push({ name: textOf(s.name), quantityFormula: textOf(s.quantityFormula), unit: textOf(s.unit), unitPrice: finiteOr0(s.unitPrice) });
  }
  return out;
}

/** Bindings for a formula: the variables by name, then the earlier results (sub-items), then qty and Qty. */
export function formulaBindings(variables: readonly FormulaVariable[], qty: number, earlier?: ReadonlyMap<string, number>): Map<string, unknown> {
  const bindings = new Map<string, unknown>();
  for (const v of variables) bindings.set(v.name, v.value);
  if (earlier) for (const [name, value] of earlier) bindings.set(name, value);
  bindings.set('qty', qty);
  bindings.set('Qty', qty);
  return bindings;
}
