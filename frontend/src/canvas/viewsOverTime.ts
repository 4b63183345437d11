// The views the canvas showed over the last moments, each from when the input that made it
// happened. A page busy drawing may hand a wheel step over ahead of presses made before it
// (WebKitGTK does), and such a press belongs where the user saw it, under the view of its time.
import type { Point, ViewTransform } from "./viewTransform";

/** Longer than any stall of a busy page that a press may wait out. */
const KEPT_MS = 5000;
const MAX_KEPT = 512;

export class ViewsOverTime {
  private views: { from: number; view: ViewTransform }[] = [];

  /** The view shown from `from` (an event's timeStamp, or now) on. */
  record(view: ViewTransform, from: number): void {
    this.views.push({ from, view: { ...view } });
    // Older views go, but for the one shown as the kept time began.
    while (this.views.length > 1 && (this.views.length > MAX_KEPT || this.views[1].from < from - KEPT_MS)) this.views.shift();
  }

  /** The view shown at `time`: the latest recorded one begun at or before it; null when none is known. */
  at(time: number): ViewTransform | null {
    for (let i = this.views.length - 1; i >= 0; i--) if (this.views[i].from <= time) return this.views[i].view;
    return null;
  }
}

/** Where a screen point seen under view `then` stands under view `now`: the same world point. */
export function sameWorldPoint(screen: Point, then: ViewTransform, now: ViewTransform): Point {
  const world = { x: (screen.x - then.x) / then.scale, y: (screen.y - then.y) / then.scale };
  return { x: world.x * now.scale + now.x, y: world.y * now.scale + now.y };
}
