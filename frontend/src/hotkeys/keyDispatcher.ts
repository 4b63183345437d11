// The main window's keyboard shortcuts in one place and one order. Each key press is looked up
// once: text fields and open dialogs keep their keys; then Cmd/Ctrl combinations; then Escape and C
// (the scale hint first, then the canvas: shape in progress, cut-out, selection, tool); then the
// canvas keys; then page and tool keys. Ctrl and Meta (Cmd) are the same modifier.
import { adjacentPage } from '../project/pageOrder';
import { keyName } from './keysTaken';
import type { AppState } from '../store/types';
import { toolForHotkey, type KeyInput } from '../tools';
import type { ActiveTool } from '../tools/types';

export interface KeyPress {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  repeat: boolean;
}

/** What the page canvas offers the keys; null while no page canvas is shown. */
export interface CanvasKeys {
  /** Enter and N finish the shape in progress; Escape and C drop it, end a cut-out, clear the selection. True when taken. */
  key(input: KeyInput): boolean;
  fitToScreen(): void;
}

/** The window-level commands that live outside the store. */
export interface WindowCommands {
  save(): void;
  saveAs(): void;
  open(): void;
  helpGuide(): void;
}

export interface HotkeyContext {
  state: () => AppState;
  canvas: CanvasKeys | null;
  commands: WindowCommands;
  /** A text field or a dialog has the keyboard. */
  keysTaken: boolean;
  /** The focused control (a slider, an open menu or list) steps through its values with the arrow, page, Home and End keys. */
  focusNavigates?: boolean;
}

export { dialogsKeepKey, isFileCommand, keyName } from './keysTaken';

const NAVIGATION_KEYS: ReadonlySet<string> = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End']);

const ARROWS: Record<string, [number, number]> = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };

function commandKey(key: string, e: KeyPress, ctx: HotkeyContext): boolean {
  const s = ctx.state();
  switch (key) {
    case 'Z':
      void (e.shiftKey ? s.redo() : s.undo());
      return true;
    case 'C':
      if (e.shiftKey) return false;
      s.copySelection();
      return true;
    case 'V':
      // The shape being drawn is finished first, so that it stays one undo step and the paste the next.
      s.setActiveTool('select');
      s.paste();
      return true;
    case 'S':
      console.log(e.shiftKey ? '[Hotkeys] Save As triggered (Ctrl+Shift+S)' : '[Hotkeys] Save triggered (Ctrl+S)');
      if (e.shiftKey) ctx.commands.saveAs();
      else ctx.commands.save();
      return true;
    case 'O':
      console.log('[Hotkeys] Open triggered (Ctrl+O)');
      ctx.commands.open();
      return true;
    case 'N':
      s.setShowNewProjectWizard(true);
      return true;
    default: {
      const tool = toolForHotkey(key);
      if (!tool) return false;
      s.setActiveTool(tool);
      return true;
    }
  }
}

function cancelKey(key: 'Escape' | 'C', ctx: HotkeyContext): void {
  const s = ctx.state();
  if (s.highlightScaleSelector) return s.setHighlightScaleSelector(false);
  // A calibration begun by mistake: otherwise its first point waits, and the next click opens the dialog.
  if (s.isCalibrating) return s.setIsCalibrating(false);
  if (s.isCutoutMode) ctx.state().setCutoutMode(false);
  if (ctx.canvas) return void ctx.canvas.key({ key, ctrlOrMeta: false });
  if (s.selectedMarkupIds.length > 0) return s.setSelection([]);
  if (s.activeTool !== 'select') s.setActiveTool('select');
}

/** R: the select tool hands back to the last drawing tool, any other tool to select. */
function toggledTool(s: AppState): ActiveTool {
  return s.activeTool === 'select' && s.lastActiveTool !== 'select' ? (s.lastActiveTool as ActiveTool) : 'select';
}

/** X: a cut-out into the selected area of this page; with the area tool and none selected, the cut-out flag flips. */
function cutoutKey(s: AppState): boolean {
  const page = s.currentPageId === null ? [] : (s.currentProject?.markups[s.currentPageId] ?? []);
  const area = page.find((m) => m.type === 'area' && s.selectedMarkupIds.includes(m.id));
  if (area) {
    s.startCutout(area.id);
    return true;
  }
  if (s.activeTool !== 'area') return false;
  s.setCutoutMode(!s.isCutoutMode);
  return true;
}

/** Handles a keydown; true when the key was taken (the caller prevents its default). */
export function dispatchKeyDown(e: KeyPress, ctx: HotkeyContext): boolean {
  if (ctx.keysTaken) return false;
  // Otherwise the key would step the control and nudge the selection or turn the page as well.
  if (ctx.focusNavigates && NAVIGATION_KEYS.has(e.key)) return false;
  const key = keyName(e);
  const s = ctx.state();
  if (e.ctrlKey || e.metaKey) return !e.altKey && commandKey(key, e, ctx);
  if (e.altKey) return false;
  if (key === 'F1') {
    ctx.commands.helpGuide();
    return true;
  }
  if (key === 'Escape' || key === 'C') {
    if (key === 'C' && !s.highlightScaleSelector && !ctx.canvas) return false;
    if (!e.repeat) cancelKey(key, ctx);
    return true;
  }
  if (key === 'PageDown' || key === 'PageUp') {
    const next = s.currentProject && adjacentPage(s.currentProject, s.currentPageId, key === 'PageDown' ? 1 : -1);
    if (next && next !== s.currentPageId) s.setCurrentPageId(next);
    return true;
  }
  if (!s.currentProject) return false;
  // Held keys repeat: only the arrows' repeats are taken (so the page does not scroll), and do nothing.
  if (e.repeat) return key in ARROWS;
  const canvas = ctx.canvas;
  if ((key === 'Enter' || key === 'N') && canvas?.key({ key, ctrlOrMeta: false })) return true;
  if (key === 'Delete' || key === 'Backspace') {
    if (s.selectedMarkupIds.length === 0) return false;
    s.deleteSelection();
    return true;
  }
  if (key in ARROWS) {
    if (s.selectedMarkupIds.length === 0) return false;
    const [dx, dy] = ARROWS[key];
    const d = e.shiftKey ? 10 : 1;
    s.moveSelection({ x: dx * d, y: dy * d });
    return true;
  }
  if (e.shiftKey) return false;
  switch (key) {
    case 'F':
      canvas?.fitToScreen();
      return canvas !== null;
    case 'M':
      if (s.currentPageId === null) return false;
      s.togglePdfMonochrome();
      return true;
    case 'R':
      s.setActiveTool(toggledTool(s));
      return true;
    case 'X':
      return cutoutKey(s);
    default: {
      const tool = toolForHotkey(key);
      if (!tool) return false;
      s.setActiveTool(tool);
      return true;
    }
  }
}
