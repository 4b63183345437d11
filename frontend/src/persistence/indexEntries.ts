import type { Project } from '../project/types';

/** One row of the store's index: the project list reads these, never the project files. */
export interface ProjectIndexEntry {
  id: string;
  name: string;
  updatedAt: string;
  createdAt: string;
}

export function indexEntryOf(project: Pick<Project, 'id' | 'name' | 'updatedAt' | 'createdAt'>): ProjectIndexEntry {
  return { id: project.id, name: project.name, updatedAt: project.updatedAt, createdAt: project.createdAt };
}

/** The list with the project's entry replaced in place, or appended when it is new. */
export function withIndexEntry(list: readonly ProjectIndexEntry[], entry: ProjectIndexEntry): ProjectIndexEntry[] {
  const at = list.findIndex((e) => e.id === entry.id);
  return at < 0 ? [...list, entry] : list.map((e, i) => (i === at ? entry : e));
}

/** Parses an index file; throws unless it is a list of entries with text fields. */
export function parseIndex(text: string): ProjectIndexEntry[] {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value)) throw new Error('index is not a list');
  return value.map((raw, i) => {
    const e = raw as Record<string, unknown>;
    if (!e || typeof e.id !== 'string') throw new Error(`index entry ${i} has no id`);
    return indexEntryOf({ id: e.id, name: textOf(e.name), updatedAt: textOf(e.updatedAt), createdAt: textOf(e.createdAt) });
  });
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Newest first by updatedAt (ISO texts compare as times). */
export function newestFirst(list: readonly ProjectIndexEntry[]): ProjectIndexEntry[] {
  return [...list].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
}
