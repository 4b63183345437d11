import type { TemplateApplyMode } from '../store/pricingSlice';
import type { Template } from './types';

const categoryOf = (t: Template) => (t.category && t.category !== '' ? t.category : 'General');

/** "All" and each category with its number of templates, categories in code-unit order. */
export function templateCategories(templates: readonly Template[]): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const t of templates) counts.set(categoryOf(t), (counts.get(categoryOf(t)) ?? 0) + 1);
  const names = [...counts.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return [{ name: 'All', count: templates.length }, ...names.map((name) => ({ name, count: counts.get(name)! }))];
}

/** The templates the view lists: of the category, of the mode's tool, matching the search in name, description or markup name. */
export function filterTemplates(templates: readonly Template[], category: string, mode: TemplateApplyMode | null, search: string): Template[] {
  const needle = search.trim().toLowerCase();
  return templates.filter((t) => {
    if (category !== 'All' && categoryOf(t) !== category) return false;
    if (mode && t.toolType !== mode.toolType) return false;
    if (!needle) return true;
    const name = typeof t.properties.name === 'string' ? t.properties.name : '';
    return [t.name, t.description ?? '', name].some((text) => text.toLowerCase().includes(needle));
  });
}

/** "3 compatible templates available", "1 template available". */
export function availableText(n: number, selection: boolean): string {
  return `${n}${selection ? ' compatible' : ''} template${n === 1 ? '' : 's'} available`;
}
