// The views the canvas showed over the last moments, each from when the input that made it
// happened. A page busy drawing may hand a wheel step over ahead of presses made before it
// (WebKitGTK does), and such a press belongs where the user saw it, under the view of its time.
// A turn to another page is slower still: until the new page is fitted, no view of it was seen.
import type { Point, ViewTransform } from "./viewTransform";

/** A view and the page it shows (`documentId:pageIndex`); null while the view shows no page yet. */
export interface ShownView {
  view: ViewTransform;
  page: string | null;
}

/** Longer than any stall of a busy page that a press may wait out. */
const KEPT_MS = 5000;
const MAX_KEPT = 512;

export class ViewsOverTime {
  private views: ({ from: number } & ShownView)[] = [];

  /** The view of `page` shown from `from` (an event's timeStamp, or now) on. */
  record(view: ViewTransform, from: number, page: string | null): void {
    this.views.push({ from, view: { ...view }, page });
    // Older views go, but for the one shown as the kept time began.
    while (this.views.length > 1 && (this.views.length > MAX_KEPT || this.views[1].from < from - KEPT_MS)) this.views.shift();
  }

  /** The view shown at `time`: the latest recorded one begun at or before it; null when none is known. */
  at(time: number): ShownView | null {
    for (let i = this.views.length - 1; i >= 0; i--) {
      const { from, view, page } = this.views[i];
      if (from <= time) return { view, page };
    }
    return null;
  }
}

/** Where a screen point seen under view `then` stands under view `now`: the same world point. */
export function sameWorldPoint(screen: Point, then: ViewTransform, now: ViewTransform): Point {
  const world = { x: (screen.x - then.x) / then.scale, y: (screen.y - then.y) / then.scale };
  return { x: world.x * now.scale + now.x, y: world.y * now.scale + now.y };
}
