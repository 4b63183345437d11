import { useEffect, type RefObject } from 'react';
import { focusFieldSoon } from './fieldFocus';

export const FIELD_FOCUS_DELAY_MS = 100;

/** Focuses the field `delayMs` after a dialog opens, or at a key typed before then (fieldFocus). */
export function useFocusAfter(field: RefObject<HTMLElement | null>, delayMs: number): void {
  useEffect(
    () =>
      focusFieldSoon(
        {
          focus: () => field.current?.focus(),
          inDialog: () => {
            const dialog = field.current?.closest('[role="dialog"]');
            return !!dialog && dialog.contains(document.activeElement);
          },
          after: (ms, fn) => {
            const timer = setTimeout(fn, ms);
            return () => clearTimeout(timer);
          },
          onKeyDown: (listener) => {
            const onKey = (e: KeyboardEvent) => listener(e.key);
            window.addEventListener('keydown', onKey, true);
            return () => window.removeEventListener('keydown', onKey, true);
          },
        },
        delayMs,
      ),
    [field, delayMs],
  );
}
