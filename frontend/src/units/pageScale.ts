import { DEFAULT_PAGE_ID } from '../markups/types';
import type { PageId } from '../markups/types';
import type { Project } from '../project/types';
import { SCALE_REQUIRED_TOOLS } from './unitLists';
import type { MeasurementSystem, PageScale } from './types';

export const DEFAULT_SCALE_NAME = '1:1 (Default)';

/** The scale a page without one reads as; such a page still counts as having no scale. */
export function defaultPageScale(system: MeasurementSystem): PageScale {
  return {
    pixelsPerFoot: 1,
    name: DEFAULT_SCALE_NAME,
    id: 'default',
    category: 'custom',
    displayUnit: system === 'metric' ? 'm' : 'ft',
  };
}

/** The page's stored scale, or null. */
export function storedPageScale(project: Project | null, pageId: PageId | null): PageScale | null {
  return project?.pageMetadata[pageId ?? DEFAULT_PAGE_ID]?.scale ?? null;
}

/** The scale every reader of a page uses: the stored one, else the default. */
export function getPageScale(project: Project | null, pageId: PageId | null, system: MeasurementSystem): PageScale {
  return storedPageScale(project, pageId) ?? defaultPageScale(system);
}

/** True when choosing the tool must show the scale warning instead of switching. */
export function toolNeedsScale(tool: string, project: Project | null, pageId: PageId | null): boolean {
  return SCALE_REQUIRED_TOOLS.includes(tool) && storedPageScale(project, pageId) === null;
}

/**
 * The project with the scale stored in the page's metadata, the page's other metadata kept.
 * The caller refreshes updatedAt (the change goes through the one project-change path).
 */
export function withPageScale(project: Project, pageId: PageId, scale: PageScale): Project {
  const metadata = project.pageMetadata[pageId];
  return { ...project, pageMetadata: { ...project.pageMetadata, [pageId]: { ...metadata, scale } } };
}
