import type { Point } from '../geometry/types';
import type { MarkupDirtyTracker } from '../markups/MarkupDirtyTracker';
import type { MarkupRecordPatch } from '../markups/markupEdits';
import type { ToolDefaults, ToolName } from '../markups/toolDefaults';
import type { MarkupData, MarkupProperties, PageId } from '../markups/types';
import type { ProjectIndexEntry } from '../persistence/indexEntries';
import type { ProjectPersistence } from '../persistence/ProjectPersistence';
import type { KeyValueStorage } from '../persistence/storeFs';
import type { PdfEntry, Project } from '../project/types';
import type { CalibrationUnit } from '../units/calibration';
import type { MeasurementSystem, PageScale } from '../units/types';
import type { FindingSlice } from './findingSlice';
import type { HistoryManager } from '../history/HistoryManager';
import type { PricingSlice } from './pricingSlice';
import type { TemplateDeps, TemplatesSlice } from '../templates/templatesSlice';
import type { Invoke, MarkupIndexSync } from './MarkupIndexSync';
import type { CompanyInfo, Preferences } from './preferences';
import type { CompareActions } from '../compare/compareActions';
import type { EstimatesSlice } from '../estimates/estimatesSlice';

/** What the store works through; tests hand in fakes. */
export interface StoreDeps {
  invoke: Invoke;
  persistence: ProjectPersistence;
  markupSync: MarkupIndexSync;
  dirtyTracker: MarkupDirtyTracker;
  storage: KeyValueStorage;
  now: () => string;
  newId: () => string;
  /** The platform's custom-scheme base for document URLs. */
  schemeBase: () => string;
  /** The system's file dialogs: the chosen path(s), or null when cancelled. */
  dialogs: {
    open(options: { multiple?: boolean; filters?: DialogFilter[] }): Promise<string | string[] | null>;
    save(options: { defaultPath?: string; filters?: DialogFilter[] }): Promise<string | null>;
  };
  /** The template sources and file writing; without them only the user file is used. */
  templates?: TemplateDeps;
  /** Messages the user must see (toasts in the window); none by default. */
  notify?: Notifier;
  /** The documents the window's open viewer windows draw from; none by default. */
  viewerDocuments?: () => Promise<Set<string>>;
}

export interface Notifier {
  error(title: string, description?: string): void;
  warning(title: string, description?: string): void;
  info?(title: string, description?: string): void;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** A PDF to add: its path on disk and the name it is listed under. */
export interface UploadFile {
  path: string;
  name?: string;
  size?: number;
}

/** How adding PDFs went; on failure none of the call's PDFs was added and `file` names the one that failed. */
export type UploadResult = { ok: true; added: string[] } | { ok: false; file: string; error: string };

/** Where a PDF's native `open_file` stands; its page image is asked for only once it is "open". */
export type PdfOpenState = 'opening' | 'open' | 'failed';

export interface ProjectSlice {
  currentProject: Project | null;
  /** Closes on the native side the documents of a project left, but those still wanted. */
  closeDocumentsOf(project: Pick<Project, 'id' | 'pdfs'>): Promise<void>;
  projects: ProjectIndexEntry[];
  currentPageId: PageId | null;
  projectFilePath: string | null;
  isLoadingProject: boolean;
  isUploadingPdfs: boolean;
  isSaving: boolean;
  /** The project's undo history; emptied whenever a project becomes current. */
  history: HistoryManager<Project>;
  /** By PDF id, for the PDFs of the current project. */
  pdfOpenStates: Record<string, PdfOpenState>;
  /**
   * By PDF id: raised each time the native side opens the PDF again or its file changes on disk.
   * Page images shown as elements carry it in their URL, so that none drawn from the file before is reused.
   */
  pdfRevisions: Record<string, number>;
  raisePdfRevision(id: string): void;
  createProject(name: string): Project;
  loadProject(id: string): Promise<void>;
  openProjectByPath(path: string): Promise<void>;
  refreshProjects(): Promise<void>;
  deleteProject(id: string): Promise<void>;
  setCurrentPageId(pageId: PageId | null): void;
  openProjectFile(): Promise<void>;
  /** True once written; false when cancelled or the native save failed. Throws, naming the file,
   * when a PDF of the project has no usable source: such a save never reports success. */
  saveProjectToFile(): Promise<boolean>;
  saveProjectAs(): Promise<boolean>;
  /** Resolves once the project file writes under way have ended, however they end; a save still
   * waiting for its file to be chosen is not waited for. */
  fileWritesDone(): Promise<void>;
  uploadPdfs(files: readonly UploadFile[]): Promise<UploadResult>;
  deletePdf(id: string): void;
  deletePage(pdfId: string, index: number): void;
  renamePdf(id: string, name: string): void;
  updatePdf(id: string, fields: Partial<PdfEntry>): void;
  renamePage(pageId: PageId, name: string): void;
  batchRenamePages(pdfId: string, names: Record<number, string>): void;
  /** Starts text extraction again for these PDFs of the current project (those with a path and
   * none running already); the native side goes on from the pages it had read. */
  resumeIngestion(pdfIds: readonly string[]): void;
  /** Extracts the PDF's text again when its file no longer holds what its search index was built
   * from (revised under its id, or changed on disk); one running now is checked again once it ends. */
  refreshIngestion(pdfId: string): Promise<void>;
  /** Cancels the running text extractions of PDFs the current project does not hold (its
   * project closed, the PDF removed), so that the OCR of pages nobody waits for stops; one of a
   * project opened again goes on from the pages it had read. */
  stopIngestionsElsewhere(): void;
}

export interface MarkupSlice {
  selectedMarkupIds: string[];
  selectedPointIndices: Record<string, number[]>;
  selectedShapeIndices: Record<string, number[]>;
  selectionRev: number;
  clipboard: MarkupData[] | null;
  isCutoutMode: boolean;
  cutoutParentId: string | null;
  isCuttingOut: boolean;
  recordingMarkupId: string | null;
  pendingDeleteMarkupId: string | null;
  addMarkup(markup: MarkupData): void;
  updateMarkup(id: string, patch: MarkupRecordPatch | MarkupProperties): void;
  deleteMarkup(id: string): void;
  confirmDeleteMarkup(): void;
  setPendingDeleteMarkupId(id: string | null): void;
  toggleMarkupVisibility(id: string): void;
  moveVertex(id: string, pathIndex: number, pointIndex: number, delta: Point): void;
  toggleLegend(): void;
  /** Replaces the selection; a change raises selectionRev. */
  setSelectedMarkupIds(ids: string[]): void;
  setRecordingMarkupId(id: string | null): void;
  /** The area tool draws a hole into this area markup, scale or not. */
  startCutout(areaMarkupId: string): void;
  cancelCutout(): void;
}

export type SidebarView = 'projects' | 'pages' | 'tools' | 'properties' | 'templates' | 'estimates';

export interface UiSlice extends CompareActions {
  activeTool: ToolName;
  lastActiveTool: ToolName;
  sidebarView: SidebarView | null;
  sidebarCollapsed: boolean;
  bottomPanelOpen: boolean;
  showWelcomeModal: boolean;
  showNewProjectWizard: boolean;
  showOrganizationModal: boolean;
  showScaleRequiredWarning: boolean;
  highlightScaleSelector: boolean;
  isCalibrating: boolean;
  /** World-unit length of the line the canvas measured; the calibration dialog is open while set. */
  calibrationDistance: number | null;
  /** The note the note dialog asks text for; the dialog is open while set. */
  pendingNoteId: string | null;
  preferences: Preferences;
  toolDefaults: ToolDefaults;
  /** The export dialog is open while set (the top bar's "Export PDF" opens it). */
  showExportDialog: boolean;
  openExportDialog(): void;
  closeExportDialog(): void;
  setActiveTool(tool: ToolName): void;
  setSidebarView(view: SidebarView | null): void;
  toggleSidebar(): void;
  toggleBottomPanel(): void;
  setShowWelcomeModal(show: boolean): void;
  setShowNewProjectWizard(show: boolean): void;
  setShowOrganizationModal(show: boolean): void;
  updateToolDefault(tool: ToolName, patch: MarkupProperties): void;
  getPageScale(pageId: PageId | null): PageScale;
  setPageScale(pageId: PageId, scale: PageScale): void;
  calibratePage(pageId: PageId, distance: number, length: number, unit: CalibrationUnit | string): void;
  setIsCalibrating(flag: boolean): void;
  openCalibrationDialog(distance: number): void;
  closeCalibrationDialog(): void;
  openNoteDialog(noteId: string): void;
  closeNoteDialog(): void;
  dismissScaleRequiredWarning(): void;
  setHighlightScaleSelector(flag: boolean): void;
  setMeasurementSystem(system: MeasurementSystem): void;
  setPageViewMode(mode: Preferences['pageViewMode']): void;
  setThumbnailSize(size: number): void;
  setShowHelpGuideOnStartup(show: boolean): void;
  setSnapEnabled(on: boolean): void;
  toggleSnapEnabled(): void;
  setPdfMonochrome(on: boolean): void;
  togglePdfMonochrome(): void;
  setCompanyInfo(info: CompanyInfo): void;
}

/** Selection operations, the clipboard and undo; each edit is one undo step. */
export interface EditSlice {
  /** Sets the selected ids with their vertex positions and paths; selectionRev + 1. */
  setSelection(ids: string[], points?: Record<string, number[]>, shapes?: Record<string, number[]>): void;
  deleteSelection(): void;
  moveSelection(delta: Point): void;
  copySelection(): void;
  paste(): void;
  /** The flag the X key flips while the area tool is active; cleared by Escape and by every tool change. */
  setCutoutMode(on: boolean): void;
  startHistoryBatch(): void;
  endHistoryBatch(actionType: string): void;
  /** Resolve once the native store holds the restored markups. */
  undo(): Promise<void>;
  redo(): Promise<void>;
}

export type AppState = ProjectSlice & MarkupSlice & UiSlice & EditSlice & PricingSlice & TemplatesSlice & FindingSlice & EstimatesSlice;

export type SetState = (partial: Partial<AppState> | ((state: AppState) => Partial<AppState>)) => void;
export type GetState = () => AppState;
