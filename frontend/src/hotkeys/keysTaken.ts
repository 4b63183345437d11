// Whether a key press belongs to the page's own controls rather than to the window's shortcuts:
// shared by the shortcut dispatcher and the canvas's view keys (W, A, S, D and F).
import type { KeyPress } from './keyDispatcher';

/** The key as an upper-case letter or digit when it is one (from the physical key on other layouts), else as given. */
export function keyName(e: Pick<KeyPress, 'key' | 'code'>): string {
  if (e.key.length === 1 && /[a-z0-9]/i.test(e.key)) return e.key.toUpperCase();
  if (e.code && /^Key[A-Z]$/.test(e.code) && e.key.length === 1) return e.code.slice(3);
  if (e.code && /^Digit[0-9]$/.test(e.code) && e.key.length === 1) return e.code.slice(5);
  return e.key;
}

/** Cmd/Ctrl + N, O or S: the window's file commands. */
export function isFileCommand(e: KeyPress): boolean {
  return (e.ctrlKey || e.metaKey) && !e.altKey && ['N', 'O', 'S'].includes(keyName(e));
}

/**
 * Whether the open dialogs (each flagged true when it is the welcome card) keep the key from the
 * window: every dialog keeps every key, except that the welcome card, which holds no field, leaves
 * the window its file commands (it is on screen whenever no project is open).
 */
export function dialogsKeepKey(welcomeFlags: readonly boolean[], e: KeyPress): boolean {
  return welcomeFlags.some((welcome) => !welcome || !isFileCommand(e));
}

/** A text field, a list box, an editable element or a dialog has the keyboard for `e` (see dialogsKeepKey). */
export function keysTakenByPage(e: KeyPress, doc: Document = document): boolean {
  const el = doc.activeElement;
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  const dialogs = [...doc.querySelectorAll('[role="dialog"], [role="alertdialog"]')];
  return dialogsKeepKey(dialogs.map((d) => d.closest('[data-testid="welcome-screen"]') !== null), e);
}
