import type { PdfEntry, Project, ProjectFile, ProjectFilePdfEntry, ProjectFileProject } from './types';
import { IN_APP_ONLY_MEMBERS, PROJECT_FILE_VERSION } from './types';
import { isUuid, newUuid } from './ids';

export type ParseProjectFileResult = { ok: true; project: Project } | { ok: false; error: string };

export interface ParseProjectFileOptions {
  /** The platform's custom-scheme base, such as "korvanel://localhost". */
  schemeBase: string;
  /** Gives a project whose id is not a UUID its new id; random by default. */
  makeId?: () => string;
}

/** The custom-scheme URL that identifies a document. */
export function documentUrl(schemeBase: string, documentId: string): string {
  return `${schemeBase}/page/${documentId}`;
}

/**
 * The project file text: {version, project} with two-space indent, project members in the
 * record's own order and PDF entries reduced to what another machine can use.
 */
export function serializeProjectFile(project: Project): string {
  const fileProject: Record<string, unknown> = {};
  for (const [member, value] of Object.entries(project)) {
    if (IN_APP_ONLY_MEMBERS.includes(member)) continue;
    fileProject[member] = member === 'pdfs' ? project.pdfs.map(fileEntryOf) : value;
  }
  const file: ProjectFile = { version: PROJECT_FILE_VERSION, project: fileProject as ProjectFileProject };
  return JSON.stringify(file, null, 2);
}

function fileEntryOf(entry: PdfEntry): ProjectFilePdfEntry {
  const url = entry.path ? entry.path : entry.url.startsWith('blob:') ? '' : entry.url;
  const removed = entry.deletedPageIndices ?? [];
  return {
    id: entry.id,
    name: entry.name,
    pageCount: entry.pageCount,
    fileSize: entry.fileSize,
    path: entry.path,
    url,
    // Pages removed before a save stay removed when the file is opened again.
    ...(removed.length > 0 ? { deletedPageIndices: removed } : {}),
  };
}

/**
 * Reads a project file text. Unknown members are kept. The project id names files in the in-app
 * store, so an id that is not a UUID is replaced by a fresh one.
 */
export function parseProjectFile(text: string, options: ParseProjectFileOptions): ParseProjectFileResult {
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch (error) {
    return { ok: false, error: `Invalid project file: ${error instanceof Error ? error.message : String(error)}` };
  }
  if (!isRecord(file) || !isRecord(file.project)) return { ok: false, error: 'Invalid project file: no project' };
  if (file.version !== PROJECT_FILE_VERSION) {
    console.warn(`[ProjectFileUtils] File version ${String(file.version)} differs from current ${PROJECT_FILE_VERSION}`);
  }
  const read = file.project;
  const rawPdfs = read.pdfs ?? [];
  if (!Array.isArray(rawPdfs)) return { ok: false, error: 'Invalid project file: pdfs is not a list' };
  for (const member of ['markups', 'pageMetadata'] as const) {
    if (read[member] !== undefined && !isRecord(read[member])) {
      return { ok: false, error: `Invalid project file: ${member} is not an object` };
    }
  }

  const pdfs: PdfEntry[] = [];
  for (const [index, raw] of rawPdfs.entries()) {
    const entry = pdfEntryOf(raw, options.schemeBase);
    if (entry === null) return { ok: false, error: `Invalid project file: PDF entry ${index} has no id` };
    pdfs.push(entry);
  }

  const project: Record<string, unknown> = { ...read, pdfs };
  for (const member of IN_APP_ONLY_MEMBERS) delete project[member];
  if (!isUuid(read.id)) {
    project.id = (options.makeId ?? newUuid)();
    console.warn(`[ProjectFileUtils] Project id ${JSON.stringify(read.id)} is not a UUID; using ${String(project.id)}`);
  }
  if (typeof read.name !== 'string') project.name = '';
  project.markups ??= {};
  project.pageMetadata ??= {};
  return { ok: true, project: project as unknown as Project };
}

function pdfEntryOf(raw: unknown, schemeBase: string): PdfEntry | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const url = textOrEmpty(raw.url);
  const path = url !== '' && !url.startsWith('http') ? url : textOrEmpty(raw.path) || textOrEmpty(raw.originalPath);
  const removed = pageIndices(raw.deletedPageIndices);
  return {
    id: raw.id,
    name: typeof raw.name === 'string' ? raw.name : 'document.pdf',
    pageCount: finiteNumber(raw.pageCount),
    fileSize: finiteNumber(raw.fileSize),
    path,
    url: documentUrl(schemeBase, raw.id),
    ...(removed.length > 0 ? { deletedPageIndices: removed } : {}),
  };
}

/** The whole non-negative numbers of a list, each once; anything else reads as none. */
function pageIndices(value: unknown): number[] {
  if (!Array.isArray(value)) return [];
  return [...new Set(value.filter((i): i is number => Number.isInteger(i) && i >= 0))];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function finiteNumber(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
