// Installs the window's one key dispatcher. The page canvas registers what it offers the keys
// while it is shown; S and D toggle snapping and the theme only when tapped (they also pan).
import { useEffect } from 'react';
import { setHelpGuideOpen } from '../help/helpState';
import { saveProject } from '../layout/TopBarTools';
import { appStore } from '../store/appStore';
import { dispatchKeyDown, type CanvasKeys, type WindowCommands } from './keyDispatcher';
import { keysTakenByPage } from './keysTaken';
import { ShortPress } from './shortPress';

let canvasKeys: CanvasKeys | null = null;

/** The page canvas offers its keys (null when it goes). */
export function setCanvasKeys(keys: CanvasKeys | null): void {
  canvasKeys = keys;
}

/** The focused control takes the arrow, page, Home and End keys for itself (Radix sliders, menus, lists). */
export function navigationKeysTakenByPage(doc: Document = document): boolean {
  return doc.activeElement?.closest('[role="slider"], [role="menu"], [role="listbox"]') != null;
}

/** An open menu or list has the keyboard: its Escape closes it and does nothing else. */
export function escapeTakenByPage(doc: Document = document): boolean {
  return doc.activeElement?.closest('[role="menu"], [role="listbox"]') != null;
}

const commands: WindowCommands = {
  save: () => void saveProject(),
  saveAs: () => void saveProject({ as: true }),
  open: () => void appStore.getState().openProjectFile(),
  helpGuide: () => setHelpGuideOpen(true),
};

/** The window's shortcuts, for as long as the main window's layout is mounted. */
export function useHotkeys(): void {
  useEffect(() => {
    const snapTap = new ShortPress('s');
    // A dialog or menu closes on Escape before the key bubbles up here (its own listener runs while
    // the key is on its way down), so the field, dialog or menu that had the keyboard is noted then.
    const takenOnTheWayDown = new WeakSet<KeyboardEvent>();
    const onKeyDownCapture = (e: KeyboardEvent) => {
      if (keysTakenByPage(e) || (e.key === 'Escape' && escapeTakenByPage())) takenOnTheWayDown.add(e);
    };
    const onKeyDown = (e: KeyboardEvent) => {
      const keysTaken = takenOnTheWayDown.has(e) || keysTakenByPage(e);
      snapTap.down(e, !keysTaken && !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey);
      if (dispatchKeyDown(e, { state: appStore.getState, canvas: canvasKeys, commands, keysTaken, focusNavigates: navigationKeysTakenByPage() })) e.preventDefault();
    };
    const onKeyUp = (e: KeyboardEvent) => {
      if (snapTap.up(e)) appStore.getState().toggleSnapEnabled();
    };
    const onBlur = () => snapTap.reset();
    window.addEventListener('keydown', onKeyDownCapture, true);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKeyDownCapture, true);
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', onBlur);
    };
  }, []);
}
