// The pointer handling that picks and edits existing markups: resize handles of legends and
// highlights, vertex drags, clicks that select markups, points and paths (Shift adds), moving the
// selection, and box selection. One drag at a time; moves and vertex drags are one undo step.
import type { Point, Rect } from '../../geometry/types';
import { moveMarkupVertex } from '../../markups/markupEdits';
import { moveSelectionEdit, type SelectionState } from '../../markups/selectionEdits';
import type { MarkupData } from '../../markups/types';
import type { PointerInput } from '../PointerRouter';
import { findSnapPoint } from '../snap';
import type { ActiveTool } from '../types';
import { boxCatch, hitTestMarkups, HOVER_PX, VERTEX_GRAB_PX, vertexNear, type HitView } from './hitTest';
import { boxRing, firstPathBox, HANDLE_CURSORS, handleCentres, minimumSize, RESIZE_HANDLE_PX, resized } from './resizeBox';

export const BOX_CLICK_PX = 5;

/** What the select tool shows on the drawing layer while it works; null clears it. */
export type SelectPreview =
  | { kind: 'markups'; markups: MarkupData[]; selection: SelectionState }
  | { kind: 'box'; from: Point; to: Point }
  | { kind: 'hover'; at: Point };

/** The store and canvas as the select tool sees them. */
export interface SelectHost {
  activeTool(): ActiveTool;
  snapEnabled(): boolean;
  selection(): SelectionState;
  pageMarkups(): readonly MarkupData[];
  view(): HitView;
  setSelection(ids: string[], points?: Readonly<Record<string, readonly number[]>>, shapes?: Readonly<Record<string, readonly number[]>>): void;
  startHistoryBatch(): void;
  endHistoryBatch(actionType: string): void;
  moveSelection(delta: Point): void;
  moveVertex(id: string, pathIndex: number, pointIndex: number, delta: Point): void;
  updatePaths(id: string, paths: Point[][]): void;
  /** A vertex edit ends the tool run: recording stops and the tool becomes select. */
  endToolRun(): void;
  /** Markup ids whose boxes meet the rectangle; empty when the native index gave none or failed. */
  idsInBox(box: Rect): Promise<string[]>;
  showPreview(preview: SelectPreview | null): void;
  setCursor(cursor: string): void;
}

type Drag =
  | { kind: 'none' }
  | { kind: 'resize'; markup: MarkupData; handle: number; box: Rect; last: Point }
  | { kind: 'vertex'; markupId: string; pathIndex: number; pointIndex: number; start: Point; at: Point }
  | { kind: 'move'; start: Point; at: Point }
  | { kind: 'box'; start: Point };

const toggled = (list: readonly number[], value: number) => (list.includes(value) ? list.filter((v) => v !== value) : [...list, value]);
const delta = (from: Point, to: Point): Point => ({ x: to.x - from.x, y: to.y - from.y });
const rectOf = (a: Point, b: Point): Rect => ({ x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x), h: Math.abs(a.y - b.y) });

export class SelectTool {
  private drag: Drag = { kind: 'none' };
  private hovering = false;

  constructor(private readonly host: SelectHost) {}

  isDragging(): boolean {
    return this.drag.kind !== 'none';
  }

  press(world: Point, input: Pick<PointerInput, 'shiftKey'>): boolean {
    const host = this.host;
    const view = host.view();
    const s = view.viewScale > 0 ? view.viewScale : 1;
    const sel = host.selection();
    const page = host.pageMarkups();
    const selected = sel.selectedMarkupIds.map((id) => page.find((m) => m.id === id)).filter((m): m is MarkupData => m !== undefined);

    for (const markup of selected) {
      if ((markup.type !== 'legend' && markup.type !== 'highlight') || markup.properties.hidden) continue;
      const box = firstPathBox(markup);
      if (!box) continue;
      const half = RESIZE_HANDLE_PX / s / 2;
      const handle = handleCentres(box).findIndex((c) => Math.abs(world.x - c.x) <= half && Math.abs(world.y - c.y) <= half);
      if (handle >= 0) {
        this.drag = { kind: 'resize', markup, handle, box, last: world };
        host.setCursor(HANDLE_CURSORS[handle]);
        return true;
      }
    }

    const grab = vertexNear(world, selected, view, VERTEX_GRAB_PX);
    if (grab) {
      const points = sel.selectedPointIndices[grab.markupId] ?? [];
      if (input.shiftKey) host.setSelection([...sel.selectedMarkupIds], { ...sel.selectedPointIndices, [grab.markupId]: toggled(points, grab.pointIndex) }, { ...sel.selectedShapeIndices });
      else host.setSelection([grab.markupId], { [grab.markupId]: [grab.pointIndex] });
      host.startHistoryBatch();
      this.drag = { kind: 'vertex', ...grab, start: world, at: world };
      host.setCursor('crosshair');
      return true;
    }

    if (host.activeTool() !== 'select') return false;
    const hit = hitTestMarkups(world, page, view);
    if (!hit) {
      this.drag = { kind: 'box', start: world };
      return true;
    }
    const id = hit.markupId;
    const isSelected = sel.selectedMarkupIds.includes(id);
    const points = sel.selectedPointIndices[id] ?? [];
    const shapes = sel.selectedShapeIndices[id] ?? [];
    const pointCovered = hit.pointIndex === undefined || points.includes(hit.pointIndex) || points.length === 0;
    const shapeCovered = hit.shapeIndex === undefined || shapes.length === 0 || shapes.includes(hit.shapeIndex);
    if (isSelected && pointCovered && shapeCovered && !input.shiftKey) return this.startMove(world);
    if (input.shiftKey) {
      const ids = isSelected ? [...sel.selectedMarkupIds] : [...sel.selectedMarkupIds, id];
      const nextPoints = { ...sel.selectedPointIndices };
      const nextShapes = { ...sel.selectedShapeIndices };
      if (hit.pointIndex !== undefined) nextPoints[id] = toggled(points, hit.pointIndex);
      else if (hit.shapeIndex !== undefined) nextShapes[id] = toggled(shapes, hit.shapeIndex);
      host.setSelection(ids, nextPoints, nextShapes);
      return true;
    }
    host.setSelection([id], hit.pointIndex !== undefined ? { [id]: [hit.pointIndex] } : {}, hit.shapeIndex !== undefined ? { [id]: [hit.shapeIndex] } : {});
    return this.startMove(world);
  }

  /** True while a drag takes the pointer; hover alone leaves the move to the drawing tools. */
  move(world: Point, input: Pick<PointerInput, 'shiftKey'>): boolean {
    const host = this.host;
    const drag = this.drag;
    switch (drag.kind) {
      case 'resize': {
        const d = delta(drag.last, world);
        const least = minimumSize(drag.markup, host.pageMarkups(), host.view().pixelsPerFoot);
        this.drag = { ...drag, box: resized(drag.box, drag.handle, d.x, d.y, least), last: world };
        host.showPreview({ kind: 'markups', markups: [{ ...drag.markup, paths: [boxRing((this.drag as typeof drag).box)] }], selection: host.selection() });
        return true;
      }
      case 'box':
        host.showPreview({ kind: 'box', from: drag.start, to: world });
        return true;
      case 'move':
        this.drag = { ...drag, at: world };
        host.showPreview(this.movePreview(delta(drag.start, world)));
        return true;
      case 'vertex': {
        const at = this.vertexTarget(drag, world, input.shiftKey);
        this.drag = { ...drag, at };
        host.showPreview(this.vertexPreview(drag, delta(drag.start, at)));
        return true;
      }
      case 'none':
        this.hover(world);
        return false;
    }
  }

  release(world: Point): boolean {
    const host = this.host;
    const drag = this.drag;
    this.drag = { kind: 'none' };
    switch (drag.kind) {
      case 'none':
        return false;
      case 'resize':
        host.showPreview(null);
        host.setCursor('default');
        if (drag.box !== firstPathBox(drag.markup)) host.updatePaths(drag.markup.id, [boxRing(drag.box)]);
        return true;
      case 'box':
        host.showPreview(null);
        void this.finishBox(drag.start, world);
        return true;
      case 'move': {
        host.showPreview(null);
        host.setCursor('default');
        const d = delta(drag.start, drag.at);
        if (d.x !== 0 || d.y !== 0) host.moveSelection(d);
        host.endHistoryBatch('moveSelectionBatch');
        return true;
      }
      case 'vertex': {
        host.showPreview(null);
        host.setCursor('default');
        const d = delta(drag.start, drag.at);
        if (d.x !== 0 || d.y !== 0) {
          host.moveVertex(drag.markupId, drag.pathIndex, drag.pointIndex, d);
          host.endToolRun();
        }
        host.endHistoryBatch('moveVertexBatch');
        return true;
      }
    }
  }

  /**
   * Escape, or a right-click, in the middle of a drag: the drag ends with nothing changed, so the
   * markups stay where they were and the selection stays; the release that follows does nothing.
   * True when a drag was running.
   */
  cancel(): boolean {
    const drag = this.drag;
    if (drag.kind === 'none') return false;
    this.drag = { kind: 'none' };
    this.host.showPreview(null);
    this.host.setCursor('default');
    // Whatever else changed while the batch was open (a key's edit) still makes its undo step.
    if (drag.kind === 'move') this.host.endHistoryBatch('moveSelectionBatch');
    if (drag.kind === 'vertex') this.host.endHistoryBatch('moveVertexBatch');
    return true;
  }

  /** The pointer left the canvas. */
  leave(): void {
    if (this.hovering) this.host.showPreview(null);
    this.hovering = false;
  }

  private startMove(world: Point): boolean {
    this.host.startHistoryBatch();
    this.drag = { kind: 'move', start: world, at: world };
    this.host.setCursor('move');
    return true;
  }

  /**
   * Where the drag's pointer counts as being: the vertex follows the pointer, pulled onto another
   * vertex within reach when snapping is on (Shift inverts), as drawing tools snap.
   */
  private vertexTarget(drag: Extract<Drag, { kind: 'vertex' }>, world: Point, shift: boolean): Point {
    if (this.host.snapEnabled() === shift) return world;
    const vertex = this.vertexOf(drag);
    const tentative = { x: vertex.x + world.x - drag.start.x, y: vertex.y + world.y - drag.start.y };
    const others = this.host.pageMarkups().map((m) =>
      m.id === drag.markupId ? { ...m, paths: m.paths.map((path, i) => (i === drag.pathIndex ? path.filter((_q, j) => j !== drag.pointIndex) : path)) } : m,
    );
    const snapped = findSnapPoint(tentative, others);
    return snapped ? { x: drag.start.x + snapped.x - vertex.x, y: drag.start.y + snapped.y - vertex.y } : world;
  }

  private vertexOf(drag: Extract<Drag, { kind: 'vertex' }>): Point {
    const markup = this.host.pageMarkups().find((m) => m.id === drag.markupId);
    return markup?.paths[drag.pathIndex]?.[drag.pointIndex] ?? drag.start;
  }

  private movePreview(d: Point): SelectPreview {
    const sel = this.host.selection();
    const ids = new Set(sel.selectedMarkupIds);
    const page = this.host.pageMarkups().filter((m) => ids.has(m.id));
    return { kind: 'markups', markups: moveSelectionEdit(page, sel, d).list, selection: sel };
  }

  private vertexPreview(drag: Extract<Drag, { kind: 'vertex' }>, d: Point): SelectPreview | null {
    const markup = this.host.pageMarkups().find((m) => m.id === drag.markupId);
    if (!markup) return null;
    const edit = moveMarkupVertex(markup, drag.pathIndex, drag.pointIndex, d);
    // A refused move (a cut-out vertex leaving its shell) shows the markup where it stays.
    const shown = edit?.kind === 'replace' ? edit.markup : { ...markup, paths: markup.paths.map((path, i) => (i === drag.pathIndex ? path.map((q, j) => (j === drag.pointIndex ? { x: q.x + d.x, y: q.y + d.y } : q)) : path)) };
    return { kind: 'markups', markups: [edit === null ? markup : shown], selection: this.host.selection() };
  }

  private hover(world: Point): void {
    const host = this.host;
    if (host.activeTool() !== 'select') return;
    const sel = host.selection();
    const page = host.pageMarkups();
    const selected = sel.selectedMarkupIds.map((id) => page.find((m) => m.id === id)).filter((m): m is MarkupData => m !== undefined);
    const near = vertexNear(world, selected, host.view(), HOVER_PX, sel.selectedShapeIndices);
    if (near) {
      const markup = selected.find((m) => m.id === near.markupId)!;
      host.showPreview({ kind: 'hover', at: markup.paths[near.pathIndex][near.pointIndex] });
      host.setCursor('crosshair');
      this.hovering = true;
    } else if (this.hovering) {
      host.showPreview(null);
      host.setCursor('default');
      this.hovering = false;
    }
  }

  private async finishBox(start: Point, end: Point): Promise<void> {
    const host = this.host;
    const view = host.view();
    const s = view.viewScale > 0 ? view.viewScale : 1;
    if (Math.hypot(end.x - start.x, end.y - start.y) <= BOX_CLICK_PX / s) {
      host.setSelection([]);
      return;
    }
    const box = rectOf(start, end);
    const candidates = new Set(await host.idsInBox(box));
    const sel = host.selection();
    const ids: string[] = [];
    const points: Record<string, number[]> = {};
    const shapes: Record<string, number[]> = {};
    for (const markup of host.pageMarkups()) {
      if (markup.properties.hidden || (candidates.size > 0 && !candidates.has(markup.id))) continue;
      const caught = boxCatch(markup, box, view);
      if (!caught) continue;
      ids.push(markup.id);
      if (caught.points) points[markup.id] = [...new Set([...(sel.selectedPointIndices[markup.id] ?? []), ...caught.points])];
      if (caught.shapes) shapes[markup.id] = caught.shapes;
    }
    host.setSelection(ids, points, shapes);
  }
}
