import { useEffect, type RefObject } from 'react';

export const FIELD_FOCUS_DELAY_MS = 100;

/**
 * Focuses the field a moment after a dialog opens: the pointer press that opened it (a click on
 * the canvas) would otherwise take the focus back to the page once it ends.
 */
export function useFocusAfter(field: RefObject<HTMLElement | null>, delayMs: number): void {
  useEffect(() => {
    const timer = setTimeout(() => field.current?.focus(), delayMs);
    return () => clearTimeout(timer);
  }, [field, delayMs]);
}
