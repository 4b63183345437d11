import type { MarkupsByPage, PageId } from '../markups/types';
import type { PageScale } from '../units/types';

export type IngestionStatus = 'processing' | 'completed' | 'failed';

/** A PDF entry as the project file holds it, and the fields every entry has. */
export interface ProjectFilePdfEntry {
  /** The `DocumentId` of every native call on this document. */
  id: string;
  name: string;
  pageCount: number;
  fileSize: number;
  /** Absolute path on disk; every re-open uses it. */
  path: string;
  /** The document's custom-scheme URL; identifies it and is never fetched. */
  url: string;
  /** 0-based page indices removed from the page list; written only when there are any. */
  deletedPageIndices?: number[];
}

/** One document of a project. Entries read from a project file carry only the file's fields. */
export interface PdfEntry extends ProjectFilePdfEntry {
  /** Page images (base64 PNG) by page index. */
  thumbnails?: string[];
  ingestionStatus?: IngestionStatus;
}

export interface PageMetadata {
  name?: string;
  scale?: PageScale;
}

/** The estimate's job details as the estimate wizard keeps them. */
export interface JobInfo {
  estimateNumber: string;
  date: string;
  clientName: string;
  clientCompany: string;
  clientAddress: string;
  clientCity: string;
  clientState: string;
  clientZip: string;
  clientPhone?: string;
  description: string;
  includeTax?: boolean;
  includeSubItems?: boolean;
  notes?: string;
  validFor?: string;
}

/**
 * A takeoff project. Field order is the order of a new project (later fields are appended as they
 * are first set). Members a file brings that this version does not know are carried along at run
 * time and written back, but are not part of the type.
 */
export interface Project {
  id: string;
  name: string;
  pdfs: PdfEntry[];
  markups: MarkupsByPage;
  pageMetadata: Record<PageId, PageMetadata>;
  /** ISO 8601 in UTC with milliseconds and "Z". */
  createdAt: string;
  updatedAt: string;
  jobInfo?: JobInfo;
  /** The project file last opened or saved; kept in the in-app store only, never written to a file. */
  projectFilePath?: string;
  /** The updatedAt of the project as that file holds it; in the in-app store only. */
  fileUpdatedAt?: string;
}

/** The members of the in-app record that a project file never carries. */
export const IN_APP_ONLY_MEMBERS: readonly string[] = ['projectFilePath', 'fileUpdatedAt'];

export const PROJECT_FILE_VERSION = '1.0';

/** The project as the project file holds it: every member as it is, PDF entries reduced. */
export interface ProjectFileProject {
  pdfs: ProjectFilePdfEntry[];
  [member: string]: unknown;
}

export interface ProjectFile {
  version: string;
  project: ProjectFileProject;
}
