// Resizing a legend or highlight by one of the 8 handles of its box.
import { buildLegendItems } from '../../drawing/legendItems';
import type { Point, Rect } from '../../geometry/types';
import type { MarkupData } from '../../markups/types';

export const RESIZE_HANDLE_PX = 10;

/** Handle centres: 0 top-left, then clockwise; 7 is left-middle. */
export function handleCentres(box: Rect): Point[] {
  const { x, y, w, h } = box;
  return [
    { x, y },
    { x: x + w / 2, y },
    { x: x + w, y },
    { x: x + w, y: y + h / 2 },
    { x: x + w, y: y + h },
    { x: x + w / 2, y: y + h },
    { x, y: y + h },
    { x, y: y + h / 2 },
  ];
}

export const HANDLE_CURSORS = ['nwse-resize', 'ns-resize', 'nesw-resize', 'ew-resize', 'nwse-resize', 'ns-resize', 'nesw-resize', 'ew-resize'] as const;

/** The box of a markup's first path. */
export function firstPathBox(markup: MarkupData): Rect | null {
  const path = markup.paths[0];
  if (!path || path.length < 4) return null;
  const xs = path.map((p) => p.x), ys = path.map((p) => p.y);
  const x = Math.min(...xs), y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/** The least size of a legend (its rows must fit) or of a highlight. */
export function minimumSize(markup: MarkupData, page: readonly MarkupData[], pixelsPerFoot: number): { w: number; h: number } {
  if (markup.type !== 'legend') return { w: 10, h: 10 };
  const p = markup.properties;
  const raw = typeof p.labelFontSize === 'number' ? p.labelFontSize : typeof p.fontSize === 'number' ? p.fontSize : 12;
  const f = Math.min(36, Math.max(8, raw));
  const title = p.showTitle === false ? 0 : f + Math.max(8, 0.65 * f);
  const items = buildLegendItems(page, pixelsPerFoot).length;
  return { w: 160, h: 20 + title + items * Math.max(15, f + 6) };
}

/** The working box after the pointer moved by (dx, dy) on a handle, raised to the least size. */
export function resized(box: Rect, handle: number, dx: number, dy: number, least: { w: number; h: number }): Rect {
  let { x, y, w, h } = box;
  if (handle === 0 || handle === 6 || handle === 7) {
    x += dx;
    w -= dx;
  }
  if (handle === 2 || handle === 3 || handle === 4) w += dx;
  if (handle === 0 || handle === 1 || handle === 2) {
    y += dy;
    h -= dy;
  }
  if (handle === 4 || handle === 5 || handle === 6) h += dy;
  return { x, y, w: Math.max(w, least.w), h: Math.max(h, least.h) };
}

export function boxRing(box: Rect): Point[] {
  return [
    { x: box.x, y: box.y },
    { x: box.x + box.w, y: box.y },
    { x: box.x + box.w, y: box.y + box.h },
    { x: box.x, y: box.y + box.h },
  ];
}
