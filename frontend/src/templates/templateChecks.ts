// Templates arrive from files, imports and the backend: each is checked member by member, and
// what does not fit is dropped and named, so that no view meets a malformed template.
import type { MarkupProperties } from '../markups/types';
import type { Template } from './types';

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export interface CheckedTemplate {
  template: Template;
  /** Paths of the members dropped: "properties.unitCost", "properties.subItems[2]". */
  dropped: string[];
}

const NUMBER_KEYS = ['unitCost', 'wastePercent', 'markupPercent'];
const TEXT_KEYS = ['name', 'color', 'unit', 'group', 'formula'];

function checkList(
  list: unknown,
  where: string,
  dropped: string[],
  checkMember: (member: Record<string, unknown>, at: string) => Record<string, unknown> | null,
): Record<string, unknown>[] | undefined {
  if (!Array.isArray(list)) {
    dropped.push(where);
    return undefined;
  }
  const out: Record<string, unknown>[] = [];
  list.forEach((member, i) => {
    const checked = isRecord(member) ? checkMember(member, `${where}[${i}]`) : null;
    if (checked) out.push(checked);
    else dropped.push(`${where}[${i}]`);
  });
  return out;
}

/** Drops the keys of the record whose values fail their test; a missing key is no fault. */
function keepTyped(record: Record<string, unknown>, at: string, dropped: string[], tests: Record<string, (v: unknown) => boolean>) {
  const out = { ...record };
  for (const [key, test] of Object.entries(tests)) {
    if (key in out && !test(out[key])) {
      delete out[key];
      dropped.push(`${at}.${key}`);
    }
  }
  return out;
}

/**
 * The deepest a property value may nest (lists and objects, the value itself one level). A
 * template's properties go into markups, which go into project files, and the native readers of
 * those refuse nesting deeper than 128 levels: a deeper value would make every later save fail.
 */
export const MAX_PROPERTY_DEPTH = 64;

/** Whether `value` nests deeper than `levels`; it looks no deeper than that, so any depth is safe. */
function nestsDeeper(value: unknown, levels: number): boolean {
  if (typeof value !== 'object' || value === null) return false;
  if (levels === 0) return true;
  return Object.values(value).some((member) => nestsDeeper(member, levels - 1));
}

const isText = (v: unknown) => typeof v === 'string';
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);

function checkProperties(properties: Record<string, unknown>, dropped: string[]): MarkupProperties {
  const tests: Record<string, (v: unknown) => boolean> = {};
  for (const key of NUMBER_KEYS) tests[key] = isNumber;
  for (const key of TEXT_KEYS) tests[key] = isText;
  tests.deduction = (v) => typeof v === 'boolean';
  const out: MarkupProperties = keepTyped(properties, 'properties', dropped, tests);
  for (const [key, value] of Object.entries(out)) {
    if (!nestsDeeper(value, MAX_PROPERTY_DEPTH)) continue;
    delete out[key];
    dropped.push(`properties.${key}`);
  }
  if ('variables' in out) {
    const variables = checkList(out.variables, 'properties.variables', dropped, (v, at) =>
      isText(v.name) ? keepTyped(v, at, dropped, { value: isNumber, unit: isText }) : null,
    );
    if (variables) out.variables = variables;
    else delete out.variables;
  }
  if ('subItems' in out) {
    const subItems = checkList(out.subItems, 'properties.subItems', dropped, (s, at) =>
      keepTyped(s, at, dropped, { name: isText, quantityFormula: isText, unit: isText, unitPrice: isNumber }),
    );
    if (subItems) out.subItems = subItems;
    else delete out.subItems;
  }
  return out;
}

/**
 * The template in a parsed object: it needs a non-empty "id", a text "name" and "toolType" and a
 * "properties" object; null otherwise. The id is kept as text; "source" is never taken.
 */
export function checkTemplate(raw: unknown): CheckedTemplate | null {
  if (!isRecord(raw)) return null;
  const { id, name, toolType, properties, description, category } = raw;
  if (id === undefined || id === null || id === '' || !isText(name) || !isText(toolType) || !isRecord(properties)) return null;
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  const dropped: string[] = [];
  const template: Template = { ...raw, id: String(id), name: name as string, toolType: toolType as string, properties: checkProperties(properties, dropped) };
  delete template.source;
  if (description !== undefined && !isText(description)) {
    delete template.description;
    dropped.push('description');
  }
  if (category !== undefined && !isText(category)) {
    delete template.category;
    dropped.push('category');
  }
  return { template, dropped };
}
