import type { MarkupData, MarkupsByPage, PageId } from '../markups/types';
import { markupPageKey } from '../markups/types';
import type { Project } from '../project/types';
import { toolNeedsScale } from '../units/pageScale';
import type { ActiveTool, AutoCountCandidate, Region } from './types';
import { isDrawingTool } from './types';

/** The interface-state keys that choosing a tool reads and writes. */
export interface ToolSelectionState {
  activeTool: ActiveTool;
  lastActiveTool: ActiveTool;
  isCutoutMode: boolean;
  recordingMarkupId: string | null;
  cutoutParentId: string | null;
  isCuttingOut: boolean;
  isBatchRenameActive: boolean;
  batchRenameRegion: Region | null;
  isAutoCountActive: boolean;
  autoCountRegion: Region | null;
  autoCountCandidates: AutoCountCandidate[];
  autoCountTargetMarkupId: string | null;
  showScaleRequiredWarning: boolean;
}

/** The keys to set, and the selection to make when it changes. */
export interface ToolSelectionChange {
  state: Partial<ToolSelectionState>;
  selection?: string[];
}

function lastToolAfter(state: Pick<ToolSelectionState, 'activeTool' | 'lastActiveTool'>): ActiveTool {
  return state.activeTool === 'select' ? state.lastActiveTool : state.activeTool;
}

/** No recording, no cut-out flag, both page panels off: how a tool run starts. */
export const TOOL_RUN_START = {
  isCutoutMode: false,
  recordingMarkupId: null,
  isBatchRenameActive: false,
  batchRenameRegion: null,
  isAutoCountActive: false,
  autoCountRegion: null,
  autoCountCandidates: [] as AutoCountCandidate[],
  autoCountTargetMarkupId: null,
} as const satisfies Partial<ToolSelectionState>;

function switchTo(state: ToolSelectionState, tool: ActiveTool): Partial<ToolSelectionState> {
  return { activeTool: tool, lastActiveTool: lastToolAfter(state), ...TOOL_RUN_START, autoCountCandidates: [] };
}

/**
 * `setActiveTool`: a tool that needs a scale, on a page without a stored one, raises the scale
 * warning and changes nothing else.
 */
export function setActiveToolChange(state: ToolSelectionState, tool: ActiveTool, project: Project | null, pageId: PageId | null): ToolSelectionChange {
  if (toolNeedsScale(tool, project, pageId)) return { state: { showScaleRequiredWarning: true } };
  return { state: switchTo(state, tool) };
}

/**
 * `continueRecording` ("Record to this item"): the markup's own tool records into it, scale or
 * not; only a markup on the current page can be recorded into. Null when there is none.
 */
export function continueRecordingChange(
  state: ToolSelectionState,
  markups: MarkupsByPage,
  currentPageId: PageId | null,
  markupId: string,
): ToolSelectionChange | null {
  const markup: MarkupData | undefined = markups[markupPageKey(currentPageId)]?.find((m) => m.id === markupId);
  if (markup === undefined || !isDrawingTool(markup.type)) return null;
  return {
    state: { activeTool: markup.type, lastActiveTool: lastToolAfter(state), recordingMarkupId: markup.id },
    selection: [markup.id],
  };
}

/** `startCutout`: the area tool draws a hole into the area, scale or not. */
export function startCutoutChange(areaMarkupId: string): ToolSelectionChange {
  return { state: { cutoutParentId: areaMarkupId, isCuttingOut: true, activeTool: 'area' }, selection: [areaMarkupId] };
}

export function cancelCutoutChange(): ToolSelectionChange {
  return { state: { cutoutParentId: null, isCuttingOut: false } };
}
