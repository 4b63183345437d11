import type { Point } from '../geometry/types';
import type { MarkupRecordPatch } from '../markups/markupEdits';
import type { MarkupData, MarkupProperties, PageId } from '../markups/types';
import type { ToolDefaults } from '../markups/toolDefaults';

/** The tools the user picks; "select" makes no markup. */
export const ACTIVE_TOOLS = ['select', 'segment', 'linear', 'area', 'ruler', 'count', 'note', 'draw', 'highlight'] as const;

export type ActiveTool = (typeof ACTIVE_TOOLS)[number];

/** The tools that turn presses into markups of their own type. */
export type DrawingTool = Exclude<ActiveTool, 'select'>;

export function isDrawingTool(tool: string): tool is DrawingTool {
  return tool !== 'select' && (ACTIVE_TOOLS as readonly string[]).includes(tool);
}

/** {x, y} is the lesser corner, in world units. */
export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type AutoCountStatus = 'accepted' | 'low' | 'rejected';

/** The fields of an auto-count candidate that the page click reads and writes. */
export interface AutoCountCandidate {
  id: string;
  pageId: PageId;
  center: Point;
  bbox: Region;
  score: number;
  status: AutoCountStatus;
  manual?: boolean;
  userModified?: boolean;
  [key: string]: unknown;
}

/**
 * What the tools ask the store (or the dialogs) to do. The store applies them in order; the tools
 * read the outcome back through `ToolHost` before the next request.
 */
export type ToolRequest =
  | { kind: 'addMarkup'; markup: MarkupData }
  | { kind: 'updateMarkup'; id: string; patch: MarkupRecordPatch | MarkupProperties }
  | { kind: 'deleteMarkup'; id: string }
  | { kind: 'setSelection'; ids: string[] }
  | { kind: 'setActiveTool'; tool: ActiveTool }
  | { kind: 'setRecordingMarkupId'; id: string | null }
  | { kind: 'cancelCutout' }
  | { kind: 'openNoteDialog'; noteId: string }
  | { kind: 'openCalibrationDialog'; distance: number }
  | { kind: 'setBatchRenameRegion'; region: Region }
  | { kind: 'setAutoCountRegion'; region: Region }
  | { kind: 'updateAutoCountCandidate'; id: string; patch: Partial<AutoCountCandidate> }
  | { kind: 'addAutoCountCandidate'; candidate: AutoCountCandidate };

/** The store's state the tools read, taken fresh for every event. */
export interface ToolSnapshot {
  activeTool: ActiveTool;
  /** The current page, or "default" when none is open. */
  currentPageId: PageId;
  toolDefaults: ToolDefaults;
  recordingMarkupId: string | null;
  cutoutParentId: string | null;
  isCuttingOut: boolean;
  isCalibrating: boolean;
  isBatchRenameActive: boolean;
  isAutoCountActive: boolean;
  autoCountRegion: Region | null;
  autoCountCandidates: readonly AutoCountCandidate[];
  selectedMarkupIds: readonly string[];
  snapEnabled: boolean;
  comparing: boolean;
  readOnly: boolean;
}

/** What is drawn on the canvas's drawing layer; null clears it. Colours are 0xRRGGBB numbers. */
export type DrawingPreview =
  | { kind: 'shape'; tool: DrawingTool; points: Point[] }
  | { kind: 'line'; from: Point; to: Point; width: number; color: number }
  | { kind: 'rect'; from: Point; to: Point; fill: number; fillAlpha: number; stroke: number; strokeWidth: number };

/**
 * The tools' view of the application: reads of the store and the requests that change it. The
 * store implements it; the tools keep only their canvas-local drawing state.
 */
export interface ToolHost {
  snapshot(): ToolSnapshot;
  /** The markup with this id on the current page, else on the first page that holds it; null when none. */
  findMarkup(id: string): MarkupData | null;
  pageMarkups(pageId: PageId): readonly MarkupData[];
  request(request: ToolRequest): void;
  showPreview(preview: DrawingPreview | null): void;
  /** A new markup or candidate id (a random UUID in the application). */
  newId(): string;
}

/** One pointer event as a tool sees it: `point` is snapped when snapping found a vertex, `raw` never is. */
export interface ToolPointer {
  point: Point;
  raw: Point;
  shift: boolean;
  /** Screen pixels per world unit. */
  viewScale: number;
  /** The press's click count: 2 for the second press of a double-click. */
  clicks: number;
}
