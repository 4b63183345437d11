// Keys typed between the action that asks for a dialog with a text field (the calibration's second
// click, a note placed, Ctrl+N) and the moment that field has the keyboard. The dialog's code and first
// frame come later, and the field can take the focus only once the press that opened the dialog
// has ended (the press's own focus change would take it back to the page). Meanwhile the keys
// would reach the page, where a digit picks a tool, or nothing at all: they are kept instead, in
// the order typed, and typed into the field once it has the keyboard.

import { useCallback } from 'react';
import { isModifierKey } from './eventTime';

type Field = HTMLInputElement | HTMLTextAreaElement;

interface Hold {
  /** Whether the dialog is still asked for; a hold whose dialog went lets the keys through again. */
  wanted: () => boolean;
  keys: KeyboardEvent[];
  field: Field | null;
}

let hold: Hold | null = null;
let pressing = false;

function current(): Hold | null {
  if (hold && !hold.wanted()) hold = null;
  return hold;
}

/** A held key typed into the field as the field would have taken it. */
function typeInto(field: Field, e: KeyboardEvent): void {
  const doc = field.ownerDocument;
  const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
  if (plain && [...e.key].length === 1) {
    doc.execCommand('insertText', false, e.key);
  } else if (plain && (e.key === 'Backspace' || e.key === 'Delete')) {
    doc.execCommand(e.key === 'Backspace' ? 'delete' : 'forwardDelete');
  } else if (e.key !== 'Tab') {
    const init = { bubbles: true, cancelable: true, composed: true, key: e.key, code: e.code, ctrlKey: e.ctrlKey, metaKey: e.metaKey, shiftKey: e.shiftKey, altKey: e.altKey };
    const taken = !field.dispatchEvent(new KeyboardEvent('keydown', init));
    // An Enter the field's own handler left alone starts a new line in a text area.
    if (!taken && plain && e.key === 'Enter' && field instanceof HTMLTextAreaElement) doc.execCommand('insertText', false, '\n');
  }
}

/** Once the press has ended and the field is there: the field takes the keyboard and the kept keys. */
function handOver(): void {
  const h = current();
  if (!h?.field || pressing || !h.field.isConnected) return;
  const field = h.field;
  field.focus({ preventScroll: true });
  if (field.ownerDocument.activeElement !== field) return;
  hold = null;
  for (const key of h.keys) typeInto(field, key);
}

function onKey(e: KeyboardEvent): void {
  const h = current();
  if (!h || isModifierKey(e.key)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (e.type !== 'keydown') return;
  h.keys.push(e);
  // A press whose release the window never saw (it lost the focus meanwhile) ends at the next key.
  if (h.field && !pressing) handOver();
}

function onPress(e: PointerEvent): void {
  if (e.type === 'pointerdown') pressing = true;
  else {
    pressing = false;
    // After the release's own handlers: they may still move the focus.
    queueMicrotask(handOver);
  }
}

/** Watches the keys and presses of `win` (done once for the window at load). */
export function watchTyping(win: Window): void {
  for (const type of ['keydown', 'keypress', 'keyup'] as const) win.addEventListener(type, onKey, true);
  for (const type of ['pointerdown', 'pointerup', 'pointercancel'] as const) win.addEventListener(type, onPress, true);
  win.addEventListener('blur', () => (pressing = false));
}

/** A dialog with a field is asked for: keys typed from now are kept for it while `wanted` holds. */
export function holdTyping(wanted: () => boolean): void {
  hold = { wanted, keys: [], field: null };
}

/** The dialog's field is there: it takes the keyboard, with the keys kept for it, as soon as no
 * press is under way (keys typed until then are kept too). */
export function fieldReady(field: Field): void {
  const h = current() ?? (hold = { wanted: () => field.isConnected, keys: [], field: null });
  h.field = field;
  // Not while React attaches the field: the keys' changes would be undone by the commit under way.
  queueMicrotask(handOver);
}

/** A ref for a dialog's field that takes the typing as soon as it can (see fieldReady). */
export function useFieldTakesTyping(): (field: Field | null) => void {
  return useCallback((field: Field | null) => {
    if (field) fieldReady(field);
  }, []);
}

if (typeof window !== 'undefined') watchTyping(window);
