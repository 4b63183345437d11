// The view transform: screen = world * scale + (x, y). Pure functions of the current view.
import { FIT_MARGIN, KEY_PAN_STEP, MAX_VIEW_SCALE, MIN_VIEW_SCALE, WHEEL_STEP } from "./constants";

export interface ViewTransform {
  scale: number;
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface WorldRect {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export function sameView(a: ViewTransform, b: ViewTransform): boolean {
  return a.scale === b.scale && a.x === b.x && a.y === b.y;
}

/** One wheel step about the pointer (screen coordinates), keeping the world point under it
 * fixed. A wheel event without vertical movement (a sideways swipe) leaves the view alone: null. */
export function wheelZoom(view: ViewTransform, pointer: Point, deltaY: number): ViewTransform | null {
  if (deltaY === 0 || Number.isNaN(deltaY)) return null;
  const wanted = deltaY > 0 ? view.scale / WHEEL_STEP : view.scale * WHEEL_STEP;
  const scale = Math.min(MAX_VIEW_SCALE, Math.max(MIN_VIEW_SCALE, wanted));
  const worldX = (pointer.x - view.x) / view.scale;
  const worldY = (pointer.y - view.y) / view.scale;
  return { scale, x: pointer.x - worldX * scale, y: pointer.y - worldY * scale };
}

export function panBy(view: ViewTransform, dx: number, dy: number): ViewTransform {
  return { scale: view.scale, x: view.x + dx, y: view.y + dy };
}

/** The shift of one frame while keys are held: W and A move the view down and right (the page
 * content towards the top-left is revealed), S and D the other way. */
export function keyPanDelta(held: ReadonlySet<string>): Point {
  const on = (k: string) => (held.has(k) ? KEY_PAN_STEP : 0);
  return { x: on("a") - on("d"), y: on("w") - on("s") };
}

/** Centres content of the given size in the screen at 90 % of the tighter fit; null when the
 * content has no width or height, or the screen is empty. */
export function fitView(content: Size, screen: Size): ViewTransform | null {
  if (!(content.width > 0) || !(content.height > 0) || !(screen.width > 0) || !(screen.height > 0)) return null;
  const scale = Math.min(screen.width / content.width, screen.height / content.height) * FIT_MARGIN;
  return { scale, x: (screen.width - content.width * scale) / 2, y: (screen.height - content.height * scale) / 2 };
}

/** The world rectangle the screen shows. */
export function visibleWorldRect(view: ViewTransform, screen: Size): WorldRect {
  return {
    minX: -view.x / view.scale,
    minY: -view.y / view.scale,
    maxX: (screen.width - view.x) / view.scale,
    maxY: (screen.height - view.y) / view.scale,
  };
}
