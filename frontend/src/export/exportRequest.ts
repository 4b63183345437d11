// Everything an export needs before it asks for an output file and after: the source PDF of the
// current page, its page indices, the markup copy, and the check that the output is no open PDF.
import type { MarkupsByPage, PageId } from '../markups/types';
import type { Project } from '../project/types';
import type { MeasurementSystem } from '../units/types';
import { exportMarkupCopy, type ExportSwitches } from './exportMarkups';
import { exportPageIndices, type PageMode } from './pageRange';

export interface ExportChoices extends ExportSwitches {
  pageMode: PageMode;
  rangeText: string;
}

/** The `export_pdf` arguments without the output path. */
export interface ExportPlan {
  sourcePath: string;
  pageIndices: number[];
  markups: MarkupsByPage;
  legend: null;
  includeAreaLabels: boolean;
}

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: string };

const MEMORY_ONLY = 'Cannot export from memory-only PDF. Please save the project first or ensure the original file is accessible.';

export function planExport(
  project: Project,
  currentPageId: PageId | null,
  choices: ExportChoices,
  pixelsPerFootOf: (pageId: PageId) => number,
  system: MeasurementSystem,
): Outcome<ExportPlan> {
  if (!currentPageId) return { ok: false, error: 'No active page found' };
  const colon = currentPageId.indexOf(':');
  const pdfId = colon < 0 ? currentPageId : currentPageId.slice(0, colon);
  const currentIndex = colon < 0 ? 0 : parseInt(currentPageId.slice(colon + 1), 10) || 0;
  const pdf = project.pdfs.find((p) => p.id === pdfId);
  if (!pdf) return { ok: false, error: 'Source PDF not found in project' };
  const sourcePath = pdf.path || pdf.url;
  if (!pdf.path && pdf.url?.startsWith('blob:')) return { ok: false, error: MEMORY_ONLY };
  const pages = exportPageIndices(choices.pageMode, choices.rangeText, currentIndex, pdf.pageCount);
  if (!pages.ok) return pages;
  return {
    ok: true,
    value: {
      sourcePath,
      pageIndices: pages.indices,
      markups: exportMarkupCopy(project.markups, pdf.id, pixelsPerFootOf, system, choices),
      legend: null,
      includeAreaLabels: choices.includeAreaLabels,
    },
  };
}

/** A path with "." and ".." steps, repeated and trailing separators resolved ("\" counts as "/"). */
export function normalizePath(path: string): string {
  const unified = path.replace(/\\/g, '/');
  const absolute = unified.startsWith('/');
  const parts: string[] = [];
  for (const part of unified.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length > 0 && parts[parts.length - 1] !== '..') parts.pop();
      else if (!absolute) parts.push('..');
    } else parts.push(part);
  }
  return (absolute ? '/' : '') + parts.join('/');
}

/** Null when the output may be written; else why not: it would replace the source or a PDF of the project. */
export function refusedOutput(outputPath: string, sourcePath: string, project: Project): string | null {
  const target = normalizePath(outputPath);
  const taken = [sourcePath, ...project.pdfs.map((p) => p.path)].filter((p) => !!p);
  const hit = taken.find((p) => normalizePath(p) === target);
  if (!hit) return null;
  return hit === sourcePath ? 'The output file is the source PDF; choose another file name' : 'The output file is a PDF open in this project; choose another file name';
}
