import type { MarkupProperties } from '../markups/types';
import { PER_MARKUP_KEYS, type Template } from './types';

/** The properties without the keys that belong to one markup (its measured value, count, holes, group and visibility). */
export function withoutPerMarkupKeys(properties: MarkupProperties): MarkupProperties {
  const out = { ...properties };
  for (const key of PER_MARKUP_KEYS) delete out[key];
  return out;
}

/** What a template lays over a markup's or a tool's properties: a copy of its own, so no two markups share its lists. */
export function templateOverlay(template: Template): MarkupProperties {
  return withoutPerMarkupKeys(structuredClone(template.properties));
}

/** "Template applied to 2 items". */
export function appliedToastText(n: number): string {
  return `Template applied to ${n} item${n === 1 ? '' : 's'}`;
}

/** The default file name of an exported template: "Fire Wall - 1hr" gives "fire_wall___1hr.template.json". */
export function exportFileName(name: string): string {
  return `${name.replace(/[^A-Za-z0-9]/g, '_').toLowerCase()}.template.json`;
}
