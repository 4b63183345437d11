// Rows and headers that a click presses (table rows, sortable headers, a PDF's header in the page
// list) are reached by Tab too, and pressed with Enter or Space.
import type { KeyboardEvent } from 'react';

/** Enter or Space on the element itself (not on a button inside it) presses it. */
function isPressKey(e: Pick<KeyboardEvent, 'key' | 'target' | 'currentTarget'>): boolean {
  return e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ');
}

/** A row or header cell that a click presses: Tab reaches it and Enter or Space presses it too. */
export function pressable(press: () => void) {
  return {
    tabIndex: 0,
    onClick: press,
    onKeyDown: (e: KeyboardEvent) => {
      if (!isPressKey(e)) return;
      // The key is the press only: the window's shortcuts do not see it, nor does the page scroll.
      e.preventDefault();
      e.stopPropagation();
      press();
    },
  };
}
