export { ToolController } from './ToolController';
export type { CancelKey } from './ToolController';
export { PointerRouter } from './PointerRouter';
export type { CanvasInputHandlers, KeyInput, PointerInput, ViewTransform } from './PointerRouter';
export { findSnapPoint, snappingApplies, SNAP_RADIUS } from './snap';
export {
  cancelCutoutChange,
  continueRecordingChange,
  setActiveToolChange,
  startCutoutChange,
  TOOL_RUN_START,
} from './toolSelection';
export type { ToolSelectionChange, ToolSelectionState } from './toolSelection';
export { TOOL_BUTTONS, toolForHotkey } from './toolList';
export type { ToolButton } from './toolList';
export { NOTE_DIALOG_TEXTS, noteCloseRequests, noteKeyAction, noteSubmitRequests } from './noteDialog';
export { legendToggleRequest } from './legendToggle';
export { continuationCopy } from './continuation';
export { ACTIVE_TOOLS, isDrawingTool } from './types';
export type {
  ActiveTool,
  AutoCountCandidate,
  DrawingPreview,
  DrawingTool,
  Region,
  ToolHost,
  ToolPointer,
  ToolRequest,
  ToolSnapshot,
} from './types';
export { monochromeToggleTooltip, snapToggleTooltip, TOP_BAR_TEXTS } from './topBarTexts';
