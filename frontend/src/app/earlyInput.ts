// The hand-over from the static first frame (index.html's markup, drawn before any script) to the
// application's: what a user did in the static frame takes effect once React's frame is in place.
// The head script keeps every press, key and focus change until the application's first effects
// have run (its window-wide key listeners are registered in effects), and the kept input is played
// again on the elements that now stand where its targets stood. Input that reached the application's
// own elements after its first commit was handled by them already and is not played again.
import { useEffect } from 'react';
import { EARLY_INPUT_GLOBAL } from '../prerender/startScripts';

export interface KeptInput {
  event: Event;
  /** Element-child indices from #root to the target; null for a target outside #root. */
  path: number[] | null;
}

type TakeKept = () => KeptInput[];

/** Stops the keeping and hands over what was kept (nothing the second time, or with no head script). */
export function takeKeptInput(g: Record<string, unknown> = globalThis as never): KeptInput[] {
  const take = g[EARLY_INPUT_GLOBAL] as TakeKept | undefined;
  delete g[EARLY_INPUT_GLOBAL];
  return typeof take === 'function' ? take() : [];
}

/** Whether `now` is drawn as `was` was: the same element, classes, label and text. */
function drawnAlike(now: Element, was: Element): boolean {
  return (
    now.tagName === was.tagName &&
    now.getAttribute('class') === was.getAttribute('class') &&
    now.getAttribute('aria-label') === was.getAttribute('aria-label') &&
    now.textContent === was.textContent
  );
}

/** The element at `path` under `root` when it, and the button it is in, are drawn as the kept
 * target and its button were: a first screen other than the static one (the sign-in screen) takes
 * no press meant for another control. */
export function standIn(root: Element, kept: KeptInput): Element | null {
  if (!kept.path) return null;
  let at: Element | undefined = root;
  for (const i of kept.path) at = at?.children[i];
  const was = kept.event.target as Element | null;
  if (!at || !was || !drawnAlike(at, was)) return null;
  const [button, wasButton] = [at.closest('button'), was.closest('button')];
  if (!button !== !wasButton || (button && wasButton && !drawnAlike(button, wasButton))) return null;
  return at;
}

const pressInit = (e: MouseEvent): PointerEventInit => ({
  bubbles: true,
  cancelable: true,
  composed: true,
  button: e.button,
  buttons: e.buttons,
  clientX: e.clientX,
  clientY: e.clientY,
  screenX: e.screenX,
  screenY: e.screenY,
  detail: e.detail,
  ctrlKey: e.ctrlKey,
  shiftKey: e.shiftKey,
  altKey: e.altKey,
  metaKey: e.metaKey,
  pointerId: (e as PointerEvent).pointerId ?? 1,
  pointerType: (e as PointerEvent).pointerType || 'mouse',
  isPrimary: true,
});

/** Plays one kept event again on `target`, the way the browser sent it. Presses count only on
 * buttons (a press elsewhere in the static frame did nothing there and does nothing now). */
export function replay(kept: KeptInput, target: Element | null): void {
  const e = kept.event;
  const on = target ?? document.body;
  switch (e.type) {
    case 'pointerdown': {
      const button = target?.closest('button');
      if (!button) return;
      const init = pressInit(e as PointerEvent);
      button.dispatchEvent(new PointerEvent('pointerdown', init));
      button.dispatchEvent(new MouseEvent('mousedown', init));
      return;
    }
    case 'click': {
      const button = target?.closest('button');
      if (!button) return;
      const init = pressInit(e as MouseEvent);
      // A click from the keyboard (Enter or Space on a focused button) comes with no press.
      if ((e as MouseEvent).detail > 0) {
        button.dispatchEvent(new PointerEvent('pointerup', { ...init, buttons: 0 }));
        button.dispatchEvent(new MouseEvent('mouseup', { ...init, buttons: 0 }));
      }
      button.dispatchEvent(new MouseEvent('click', init));
      return;
    }
    case 'keydown':
    case 'keyup': {
      const k = e as KeyboardEvent;
      // The focus moved in the static frame already; it is carried over by the focus events.
      if (k.key === 'Tab') return;
      on.dispatchEvent(
        new KeyboardEvent(e.type, { bubbles: true, cancelable: true, composed: true, key: k.key, code: k.code, location: k.location, repeat: k.repeat, ctrlKey: k.ctrlKey, shiftKey: k.shiftKey, altKey: k.altKey, metaKey: k.metaKey }),
      );
      return;
    }
    case 'focusin':
      if (target instanceof HTMLElement) target.focus();
      return;
  }
}

/** Whether `kept` reached the static frame (its target has been replaced since) or the page
 * outside #root, where only window-wide listeners hear it: those are not in place before the
 * application's effects have run. */
export function missedByTheApplication(kept: KeptInput): boolean {
  return kept.path === null || !(kept.event.target as Node | null)?.isConnected;
}

/** Plays the input the application missed again, in the order it came, on what is now in #root. */
export function replayKeptInput(kept: KeptInput[], root: Element | null): void {
  for (const k of kept) if (missedByTheApplication(k)) replay(k, root ? standIn(root, k) : null);
}

/** Rendered last in the root: its effect runs after every other effect of the first commit. */
export function FirstScreenHandOver(): null {
  useEffect(() => {
    const kept = takeKeptInput();
    if (kept.length) replayKeptInput(kept, document.getElementById('root'));
  }, []);
  return null;
}
