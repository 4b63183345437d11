// The three sources of templates and how they merge into one list.
import { offlineBackend, type BackendClient } from '../identity/identityClient';
import type { Invoke } from '../store/MarkupIndexSync';
import { checkTemplate } from './templateChecks';
import type { RemoteTemplateRow, RemoteTemplateSource, Template } from './types';

export const LIBRARY_URL = '/example_templates.json';

const textOr = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);
const groupOf = (t: Template) => textOr(t.properties.group, 'General');

/** Checked templates of a list; malformed entries are logged and left out. */
function checkedList(list: unknown[], where: string): Template[] {
  const out: Template[] = [];
  for (const raw of list) {
    const checked = checkTemplate(raw);
    if (!checked) console.warn(`[Templates] Skipped a malformed template from ${where}`);
    else {
      if (checked.dropped.length) console.warn(`[Templates] ${where} template ${checked.template.id}: dropped ${checked.dropped.join(', ')}`);
      out.push(checked.template);
    }
  }
  return out;
}

/** The library file's templates; none when it cannot be fetched or read. */
export async function loadLibraryTemplates(fetchLibrary: () => Promise<Response>): Promise<Template[]> {
  try {
    const response = await fetchLibrary();
    if (!response.ok) {
      console.warn('Failed to load example templates:', response.statusText || response.status);
      return [];
    }
    const body = await response.json();
    const list = Array.isArray(body?.templates) ? body.templates : [];
    return checkedList(list, 'library').map((t) => ({ ...t, source: 'bundled', category: groupOf(t) }));
  } catch (error) {
    console.error('Failed to load example templates', error);
    return [];
  }
}

export function remoteRowToTemplate(row: RemoteTemplateRow): unknown {
  const data = row?.template_data ?? {};
  return {
    id: data.id ?? row._id,
    name: row.name,
    description: typeof row.description === 'string' ? row.description : data.description,
    toolType: data.toolType,
    properties: data.properties,
    category: row.category,
  };
}

export async function loadRemoteTemplates(source: RemoteTemplateSource): Promise<Template[]> {
  try {
    const rows = await source.activeTemplates();
    if (!Array.isArray(rows) || rows.length === 0) return [];
    return checkedList(rows.map(remoteRowToTemplate), 'backend').map((t) => ({ ...t, source: 'remote', category: textOr(t.category, groupOf(t)) }));
  } catch (error) {
    console.error('Failed to load cloud templates', error);
    return [];
  }
}

/** The user's templates, the last of each id; throws when the file cannot be read or is not a JSON array. */
export async function loadUserTemplates(invoke: Invoke): Promise<Template[]> {
  const text = await invoke<string>('load_user_templates', {});
  const parsed: unknown = JSON.parse(text);
  if (!Array.isArray(parsed)) throw new Error('templates.json does not hold a list of templates');
  const byId = new Map<string, Template>();
  for (const t of checkedList(parsed, 'user')) {
    byId.delete(t.id);
    byId.set(t.id, { ...t, source: 'user' });
  }
  return [...byId.values()];
}

/** Later sources replace a template of the same id in its place; new ids are appended. */
export function mergeTemplates(...sources: readonly Template[][]): Template[] {
  const byId = new Map<string, Template>();
  for (const list of sources) for (const t of list) byId.set(t.id, t);
  return [...byId.values()];
}

/** The compact JSON array of the user's templates, without their source, the last of each id. */
export function userTemplatesJson(templates: readonly Template[]): string {
  const byId = new Map<string, Template>();
  for (const t of templates) {
    if (t.source !== 'user') continue;
    const { source: _source, ...stored } = t;
    byId.delete(t.id);
    byId.set(t.id, stored);
  }
  return JSON.stringify([...byId.values()]);
}

/**
 * Shared templates from the hosted backend's one-shot query, through the window's backend client;
 * without a backend address (the offline client) there are no rows and nothing is asked.
 */
export function backendTemplateSource(client: () => BackendClient): RemoteTemplateSource {
  return {
    async activeTemplates() {
      const backend = client();
      if (backend === offlineBackend) return [];
      const rows = await backend.query<RemoteTemplateRow[] | null>('templates.getActiveTemplates');
      return Array.isArray(rows) ? rows : [];
    },
  };
}

/** No shared templates: what a store without the window's sources uses. */
export const noRemoteTemplates: RemoteTemplateSource = { activeTemplates: async () => [] };
