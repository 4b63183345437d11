// When a just-opened dialog's field takes the keyboard: a moment after opening (the press that
// opened it would otherwise take the focus back to the page once it ends), or at the first key
// typed before then. A busy page handles keys typed in that moment ahead of the timer, and they
// belong in the field, not to the page behind the dialog.
import { isModifierKey } from './eventTime';

export interface FieldFocusDeps {
  focus(): void;
  /** Whether the keyboard is in the dialog already (the field or another of its controls). */
  inDialog(): boolean;
  /** Runs `fn` after `ms`; answers a function that cancels it. */
  after(ms: number, fn: () => void): () => void;
  /** Calls `listener` with each key pressed, before anything else takes it; answers a function that stops. */
  onKeyDown(listener: (key: string) => void): () => void;
}

/** Starts waiting; answers a function that stops (the dialog closed). */
export function focusFieldSoon(deps: FieldFocusDeps, delayMs: number): () => void {
  const stop = () => {
    cancel();
    unlisten();
  };
  const focus = () => {
    stop();
    deps.focus();
  };
  const cancel = deps.after(delayMs, focus);
  const unlisten = deps.onKeyDown((key) => {
    if (!isModifierKey(key) && !deps.inDialog()) focus();
  });
  return stop;
}
