// The crosshair that stands in for the system cursor while a drawing tool or calibration is on:
// a circle, a cross and guide lines to the screen's edges, a green square on a snapped vertex, and
// the distance badge from the last point of the shape in progress. Drawn in screen pixels in an
// SVG over the canvas, moved with the pointer without a React render.
import type { Point } from '../geometry/types';
import type { MeasurementSystem } from '../units/types';
import { formatLength } from '../units/formats';

const SVG = 'http://www.w3.org/2000/svg';

export interface CursorState {
  /** Where the cursor stands, in the canvas's pixels. */
  at: Point;
  snapped: boolean;
  /** The badge text; null hides it. */
  badge: string | null;
  dark: boolean;
}

/** The badge's text: world units from the last point to the cursor, in feet, formatted for the system. */
export function distanceBadge(last: Point | undefined, at: Point, pixelsPerFoot: number, system: MeasurementSystem): string | null {
  if (!last || !(pixelsPerFoot > 0)) return null;
  return formatLength(Math.hypot(at.x - last.x, at.y - last.y) / pixelsPerFoot, system);
}

function el<K extends keyof SVGElementTagNameMap>(name: K, attrs: Record<string, string | number>): SVGElementTagNameMap[K] {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

export class SnapCursor {
  private readonly svg: SVGSVGElement;
  private readonly circle = el('circle', { r: 14, fill: 'none', 'stroke-width': 2, 'stroke-opacity': 0.8 });
  private readonly lines = Array.from({ length: 6 }, () => el('line', { 'stroke-width': 1, 'stroke-opacity': 0.2 }));
  private readonly marker = el('rect', { width: 6, height: 6, fill: '#10B981' });
  private readonly badgeBox = el('rect', { 'stroke-width': 1 });
  private readonly badgeText = el('text', { 'font-family': 'Arial, "Liberation Sans", sans-serif', 'font-size': 12, 'font-weight': 'bold', 'dominant-baseline': 'hanging' });

  constructor(container: HTMLElement) {
    this.svg = el('svg', { 'data-testid': 'snap-cursor' });
    Object.assign(this.svg.style, { position: 'absolute', inset: '0', width: '100%', height: '100%', pointerEvents: 'none', display: 'none' });
    this.svg.append(this.circle, ...this.lines, this.marker, this.badgeBox, this.badgeText);
    container.append(this.svg);
  }

  show(state: CursorState): void {
    const { x, y } = state.at;
    const ink = state.dark ? '#FFFFFF' : '#000000';
    const w = this.svg.clientWidth || 10000;
    const h = this.svg.clientHeight || 10000;
    this.svg.style.display = 'block';
    this.circle.setAttribute('cx', String(x));
    this.circle.setAttribute('cy', String(y));
    this.circle.setAttribute('stroke', ink);
    const segments: [number, number, number, number][] = [
      [x - 10, y, x + 10, y],
      [x, y - 10, x, y + 10],
      [0, y, x - 26, y],
      [x + 26, y, w, y],
      [x, 0, x, y - 26],
      [x, y + 26, x, h],
    ];
    segments.forEach(([x1, y1, x2, y2], i) => {
      const line = this.lines[i];
      line.setAttribute('x1', String(x1));
      line.setAttribute('y1', String(y1));
      line.setAttribute('x2', String(x2));
      line.setAttribute('y2', String(y2));
      line.setAttribute('stroke', ink);
    });
    this.marker.style.display = state.snapped ? '' : 'none';
    this.marker.setAttribute('x', String(x - 3));
    this.marker.setAttribute('y', String(y - 3));
    this.showBadge(state);
  }

  hide(): void {
    this.svg.style.display = 'none';
  }

  destroy(): void {
    this.svg.remove();
  }

  private showBadge(state: CursorState): void {
    const visible = state.badge !== null;
    this.badgeBox.style.display = visible ? '' : 'none';
    this.badgeText.style.display = visible ? '' : 'none';
    if (!visible) return;
    const { x, y } = state.at;
    this.badgeText.textContent = state.badge;
    this.badgeText.setAttribute('x', String(x + 15));
    this.badgeText.setAttribute('y', String(y + 15));
    this.badgeText.setAttribute('fill', state.dark ? '#FFFFFF' : '#000000');
    const width = this.badgeText.getComputedTextLength?.() ?? state.badge!.length * 7;
    this.badgeBox.setAttribute('x', String(x + 11));
    this.badgeBox.setAttribute('y', String(y + 11));
    this.badgeBox.setAttribute('width', String(width + 8));
    this.badgeBox.setAttribute('height', String(12 + 8));
    this.badgeBox.setAttribute('fill', state.dark ? '#262626' : '#FFFFFF');
    this.badgeBox.setAttribute('fill-opacity', state.dark ? '1' : '0.9');
    this.badgeBox.setAttribute('stroke', state.dark ? '#525252' : '#E5E5E5');
  }
}

/** What the cursor reads on every pointer move. */
export interface CursorSource {
  showsCrosshair(): boolean;
  toScreen(world: Point): Point;
  snapped(): boolean;
  /** The points of the shape (or calibration line) in progress. */
  pointsInProgress(): readonly Point[];
  pixelsPerFoot(): number;
  system(): MeasurementSystem;
  dark(): boolean;
}

/** Moves the crosshair to the point the drawing tool uses, or gives the system cursor back. */
export function updateSnapCursor(cursor: SnapCursor, surface: HTMLElement, source: CursorSource, point: Point | null): void {
  if (point === null || !source.showsCrosshair()) {
    cursor.hide();
    if (surface.style.cursor === 'none') surface.style.cursor = 'default';
    return;
  }
  surface.style.cursor = 'none';
  const badge = distanceBadge(source.pointsInProgress().at(-1), point, source.pixelsPerFoot(), source.system());
  cursor.show({ at: source.toScreen(point), snapped: source.snapped(), badge, dark: source.dark() });
}
