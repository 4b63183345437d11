import type { ActiveTool } from './types';

/** One button of the top bar's tool group. */
export interface ToolButton {
  id: ActiveTool;
  /** The button's tooltip. */
  label: string;
  /** The key that picks the tool (with or without Cmd/Ctrl); null when none does. */
  hotkey: string | null;
}

/** The tool group, in the top bar's order. */
export const TOOL_BUTTONS: readonly ToolButton[] = [
  { id: 'select', label: 'Select', hotkey: 'V' },
  { id: 'segment', label: 'Segment', hotkey: '3' },
  { id: 'linear', label: 'Linear', hotkey: '2' },
  { id: 'area', label: 'Area', hotkey: '1' },
  { id: 'ruler', label: 'Ruler', hotkey: null },
  { id: 'count', label: 'Count', hotkey: '4' },
  { id: 'note', label: 'Note', hotkey: '5' },
  { id: 'draw', label: 'Draw', hotkey: null },
  { id: 'highlight', label: 'Highlight', hotkey: null },
];

/** The tool a key picks, letters in either case; null for any other key. */
export function toolForHotkey(key: string): ActiveTool | null {
  const wanted = key.toUpperCase();
  return TOOL_BUTTONS.find((button) => button.hotkey === wanted)?.id ?? null;
}
