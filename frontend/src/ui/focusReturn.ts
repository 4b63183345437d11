// Where the keyboard goes when a dialog closes: back to the control that had it before the dialog
// opened; when that control went meanwhile (a menu's item, the welcome card, a deleted row), to the
// button of the menu it was in; else to the page. Never to the document body, from where the keys
// reach no control and Tab starts over at the top of the window.
import { useRef } from 'react';

export interface FocusReturn {
  opener: HTMLElement | null;
  menuButton: HTMLElement | null;
}

/** Noted as the dialog opens, before the focus moves into it. */
export function noteFocusReturn(doc: Document = document): FocusReturn {
  const active = doc.activeElement;
  const opener = active instanceof HTMLElement && active !== doc.body ? active : null;
  const labelledBy = opener?.closest('[role="menu"]')?.getAttribute('aria-labelledby');
  return { opener, menuButton: labelledBy ? doc.getElementById(labelledBy) : null };
}

function canTakeFocus(el: HTMLElement | null): el is HTMLElement {
  return !!el && el.isConnected && !el.matches(':disabled') && el.closest('[inert], [aria-hidden="true"]') === null;
}

/** Gives the keyboard to the first of the controls that takes it (one hidden meanwhile does not). */
function focusFirstTaking(candidates: readonly (HTMLElement | null)[], doc: Document): void {
  for (const el of candidates) {
    if (!canTakeFocus(el)) continue;
    el.focus({ preventScroll: true });
    if (doc.activeElement === el) return;
  }
}

/**
 * A row's own controls, nearest first, for an opener that no longer takes the keyboard: a button
 * shown only while its row is hovered or holds the focus (a row's delete button) is hidden once
 * the dialog it opened has taken the focus away.
 */
function nearOpener(opener: HTMLElement | null): HTMLElement[] {
  const near: HTMLElement[] = [];
  for (let el = opener?.parentElement ?? null, up = 0; el && up < 3; el = el.parentElement, up++) {
    if (el.tabIndex >= 0) near.push(el);
    const inside = el.querySelector<HTMLElement>('button, [tabindex="0"]');
    if (inside && inside !== opener) near.push(inside);
  }
  return near;
}

/**
 * Gives the keyboard back once a dialog has gone, unless something else has taken it meanwhile:
 * to the opener, else the menu's button, else the page. What the dialog's ending brings (a new
 * project's page) or takes away (the welcome card with the button that opened it) may come a few
 * frames later: the focus is watched that long.
 */
export function returnFocus(back: FocusReturn, doc: Document = document, framesLeft = 30): void {
  if (doc.activeElement === null || doc.activeElement === doc.body) {
    focusFirstTaking([back.opener, ...nearOpener(back.opener), back.menuButton, doc.querySelector<HTMLElement>('[data-testid="page-surface"]')], doc);
  }
  const win = doc.defaultView;
  if (framesLeft > 0 && win) win.requestAnimationFrame(() => returnFocus(back, doc, framesLeft - 1));
}

/**
 * For a dialog's onCloseAutoFocus: gives the keyboard back to what had it when `open` last became
 * true, or to what `sendFocusTo` names for the way the dialog ended (the control it sends the user
 * on to). Noted while rendering the opening, since a field of the dialog that focuses itself on
 * mount does so before any effect could look.
 */
export function useFocusReturn(open: boolean, sendFocusTo?: () => HTMLElement | null): (event: Event) => void {
  const back = useRef<FocusReturn>({ opener: null, menuButton: null });
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) back.current = noteFocusReturn();
  wasOpen.current = open;
  return (event) => {
    event.preventDefault();
    const chosen = sendFocusTo?.() ?? null;
    returnFocus(canTakeFocus(chosen) ? { opener: chosen, menuButton: null } : back.current);
  };
}
