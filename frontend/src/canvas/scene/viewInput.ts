// Pointer, wheel and key input that moves the view: wheel zoom about the pointer, drag pan
// with the middle button or Alt + left button, W, A, S, D while held, and F to fit the page. Listeners sit on the
// container element, which outlives restarts of the scene.
import { keyName, keysTakenByPage } from "../../hotkeys/keysTaken";
import { eventTime } from "../../ui/eventTime";
import { FrameScheduler } from "../frameScheduler";
import { keyPanDelta, panBy, wheelZoom, type ViewTransform } from "../viewTransform";

export interface ViewInputTarget {
  getView(): ViewTransform;
  /** `at`: when the input that moved it happened. */
  setView(view: ViewTransform, at?: number): void;
  /** Fits the page to the screen. */
  fit(): void;
}

const PAN_KEYS = new Set(["w", "a", "s", "d"]);

/** Attaches the listeners; the answer detaches them. */
export function attachViewInput(container: HTMLElement, target: ViewInputTarget): () => void {
  const win = container.ownerDocument.defaultView ?? window;
  let panning: { x: number; y: number } | null = null;
  const held = new Set<string>();

  const onWheel = (e: WheelEvent) => {
    e.preventDefault();
    const box = container.getBoundingClientRect();
    const next = wheelZoom(target.getView(), { x: e.clientX - box.left, y: e.clientY - box.top }, e.deltaY);
    if (next) target.setView(next, eventTime(e));
  };
  const endPan = () => {
    if (!panning) return;
    panning = null;
    container.style.cursor = "default";
  };
  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 1 && !(e.button === 0 && e.altKey)) return;
    e.preventDefault();
    // Held by the canvas, so that the view follows the pointer over the panels and off the window too.
    container.setPointerCapture?.(e.pointerId);
    panning = { x: e.clientX, y: e.clientY };
    container.style.cursor = "grabbing";
  };
  const onPointerMove = (e: PointerEvent) => {
    if (!panning) return;
    if (e.buttons === 0) return endPan();
    const dx = e.clientX - panning.x;
    const dy = e.clientY - panning.y;
    panning = { x: e.clientX, y: e.clientY };
    if (dx || dy) target.setView(panBy(target.getView(), dx, dy), eventTime(e));
  };

  const keyLoop = new FrameScheduler(() => {
    const d = keyPanDelta(held);
    if (d.x || d.y) target.setView(panBy(target.getView(), d.x, d.y));
    if (held.size) keyLoop.schedule();
  });
  const onKeyDown = (e: KeyboardEvent) => {
    const key = keyName(e).toLowerCase();
    // A focused list box takes letters as type-ahead, an open dialog every key: the view stays.
    if (e.ctrlKey || e.metaKey || e.altKey || keysTakenByPage(e, container.ownerDocument)) return;
    if (key === "f") return target.fit();
    if (!PAN_KEYS.has(key)) return;
    held.add(key);
    keyLoop.schedule();
  };
  const onKeyUp = (e: KeyboardEvent) => {
    held.delete(keyName(e).toLowerCase());
  };
  const onBlur = () => held.clear();

  const listeners: [EventTarget, string, EventListener, AddEventListenerOptions?][] = [
    [container, "wheel", onWheel as EventListener, { passive: false }],
    [container, "pointerdown", onPointerDown as EventListener],
    [container, "pointermove", onPointerMove as EventListener],
    [win, "pointerup", endPan],
    [win, "mouseup", endPan],
    [win, "keydown", onKeyDown as EventListener],
    [win, "keyup", onKeyUp as EventListener],
    [win, "blur", onBlur],
  ];
  for (const [target, type, fn, options] of listeners) target.addEventListener(type, fn, options);
  return () => {
    keyLoop.dispose();
    for (const [target, type, fn] of listeners) target.removeEventListener(type, fn);
  };
}
