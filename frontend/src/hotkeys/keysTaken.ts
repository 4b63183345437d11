// Whether a key press belongs to the page's own controls rather than to the window's shortcuts:
// shared by the shortcut dispatcher and the canvas's view keys (W, A, S, D and F), which name
// keys the same way (keyName).
import type { KeyPress } from './keyDispatcher';

/** A letter of an alphabet other than the Latin one (Cyrillic, Greek, Hebrew ...). */
function isNonLatinLetter(key: string): boolean {
  return /^\p{L}$/u.test(key) && !/\p{Script=Latin}|\p{Script=Common}/u.test(key);
}

/**
 * The key as the window's shortcuts (and the view's keys) know it: a Latin letter or a digit as
 * typed, upper-case; a letter of another alphabet as the Latin key it is on (a Cyrillic layout's
 * keys keep their shortcuts); any other character on a digit key as that digit (the digit row of
 * French or Czech layouts). A symbol or accented letter on a letter key (AltGr+Q typing "@", which
 * WebKitGTK reports with no modifier) stays itself and so is no letter's shortcut. Named keys as given.
 */
export function keyName(e: Pick<KeyPress, 'key' | 'code'>): string {
  if (/^[a-z0-9]$/i.test(e.key)) return e.key.toUpperCase();
  if (e.code && /^Key[A-Z]$/.test(e.code) && isNonLatinLetter(e.key)) return e.code.slice(3);
  if (e.code && /^Digit[0-9]$/.test(e.code) && [...e.key].length === 1) return e.code.slice(5);
  return e.key;
}

/** Cmd/Ctrl + N, O or S: the window's file commands. */
export function isFileCommand(e: KeyPress): boolean {
  return (e.ctrlKey || e.metaKey) && !e.altKey && ['N', 'O', 'S'].includes(keyName(e));
}

/**
 * Whether the open dialogs (each flagged true when it leaves the window its file commands) keep
 * the key from the window: every dialog keeps every key, except that the welcome card and the help
 * guide, which hold no text field, leave the window its file commands (the card is on screen
 * whenever no project is open, the guide opens by itself with a project).
 */
export function dialogsKeepKey(leaveFileCommands: readonly boolean[], e: KeyPress): boolean {
  return leaveFileCommands.some((leaves) => !leaves || !isFileCommand(e));
}

/** The dialogs that leave the window its file commands. */
const LEAVE_FILE_COMMANDS = '[data-testid="welcome-screen"], [data-testid="help-guide"]';

/** A text field, a list box, an editable element or a dialog has the keyboard for `e` (see dialogsKeepKey). */
export function keysTakenByPage(e: KeyPress, doc: Document = document): boolean {
  const el = doc.activeElement;
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  const dialogs = [...doc.querySelectorAll('[role="dialog"], [role="alertdialog"]')];
  return dialogsKeepKey(dialogs.map((d) => d.closest(LEAVE_FILE_COMMANDS) !== null), e);
}
