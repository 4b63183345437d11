import type { PageId } from '../markups/types';
import { pageIdOf } from './pageIds';
import type { Project } from './types';

/** Every page not hidden, PDF after PDF in project order. */
export function visiblePages(project: Project): PageId[] {
  return project.pdfs.flatMap((pdf) => {
    const hidden = new Set(pdf.deletedPageIndices ?? []);
    return Array.from({ length: pdf.pageCount }, (_, i) => i)
      .filter((i) => !hidden.has(i))
      .map((i) => pageIdOf(pdf.id, i));
  });
}

/** The page `step` places away from the current one, stopping at the ends; the first page without a current one. */
export function adjacentPage(project: Project, current: PageId | null, step: number): PageId | null {
  const pages = visiblePages(project);
  if (pages.length === 0) return null;
  const at = current === null ? -1 : pages.indexOf(current);
  if (at < 0) return pages[0];
  return pages[Math.min(pages.length - 1, Math.max(0, at + step))];
}
