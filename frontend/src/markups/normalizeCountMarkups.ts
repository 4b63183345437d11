import type { Project } from '../project/types';
import type { MarkupData } from './types';

/**
 * Counts keep one path of counted positions: a count with more paths gets them joined in order.
 * Returns the same project when nothing changed, else a new one with a fresh updatedAt.
 */
export function normalizeCountMarkups(project: Project, now: () => string = () => new Date().toISOString()): Project {
  let markups: Project['markups'] | null = null;
  for (const [pageId, list] of Object.entries(project.markups)) {
    if (!list.some(needsJoining)) continue;
    markups ??= { ...project.markups };
    markups[pageId] = list.map((markup) => (needsJoining(markup) ? joined(markup) : markup));
  }
  return markups === null ? project : { ...project, markups, updatedAt: now() };
}

function needsJoining(markup: MarkupData): boolean {
  return markup.type === 'count' && markup.paths.length > 1;
}

function joined(markup: MarkupData): MarkupData {
  const points = markup.paths.flat();
  return { ...markup, paths: [points], properties: { ...markup.properties, count: points.length } };
}
