import type { Project } from '../project/types';
import { minimumPathPoints } from './pathRules';
import type { MarkupData } from './types';

/**
 * A markup with no path it could be drawn with. The first press of a drawing tool adds its markup
 * before the shape is done (so the store holds it while points are placed); a crash or a save in
 * the middle of drawing keeps it so, with no geometry and no row in the takeoff table.
 */
export function isShapeless(markup: Pick<MarkupData, 'type' | 'paths'>): boolean {
  return !markup.paths.some((path) => path.length >= minimumPathPoints(markup.type));
}

/**
 * The project without its shapeless markups; the same project when it has none. Its time stays:
 * nothing the user could see goes.
 */
export function withoutShapelessMarkups(project: Project): Project {
  let markups: Project['markups'] | null = null;
  for (const [pageId, list] of Object.entries(project.markups)) {
    if (!list.some(isShapeless)) continue;
    markups ??= { ...project.markups };
    markups[pageId] = list.filter((markup) => !isShapeless(markup));
  }
  return markups === null ? project : { ...project, markups };
}
