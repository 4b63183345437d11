import type { Point } from '../geometry/types';
import { autoCountClick } from './autoCountClick';
import { findSnapPoint, snappingApplies } from './snap';
import type { ToolController } from './ToolController';
import type { ToolHost, ToolPointer } from './types';

/** A pointer event on the canvas in screen pixels; `button` 0 is left, 1 middle. */
export interface PointerInput {
  screen: Point;
  button: number;
  altKey: boolean;
  shiftKey: boolean;
  /** The press's click count (the event's detail); 1 when not given. */
  clicks?: number;
}

/** The canvas's view: screen to world through the inverse view transform, and the zoom. */
export interface ViewTransform {
  toWorld(screen: Point): Point;
  /** Screen pixels per world unit. */
  scale(): number;
}

/** The parts of the canvas input that other modules own; each says whether it took the event. */
export interface CanvasInputHandlers {
  pan: { start(screen: Point): void; move(screen: Point): boolean; end(): boolean };
  compare?: { press(world: Point, input: PointerInput): void; move(world: Point): boolean; release(): boolean };
  /** Handles, vertex edits, and with the select tool selection, moves and box selection. */
  select?: {
    press(world: Point, input: PointerInput): boolean;
    move(world: Point, input: PointerInput): boolean;
    release(world: Point, input: PointerInput): boolean;
    /** Ends a drag with nothing changed; true when one was running. */
    cancel(): boolean;
  };
}

/** What a key on the canvas did; `preventDefault` when the canvas took it. */
export interface KeyInput {
  key: string;
  ctrlOrMeta: boolean;
}

/**
 * Routes the canvas's pointer and key events: panning, comparison, calibration, the panels'
 * region drags and clicks, the cut-out, the select tool and the drawing tools, in that order.
 * Keeps the last snap result for the next press, and where the pointer stands for a re-hover.
 */
export class PointerRouter {
  private snapped: Point | null = null;
  /** Where the pointer stands over the canvas (screen pixels); null once it has left it. */
  private still: Point | null = null;
  /** Whether Shift is held, from the last pointer event or key that told. */
  private shift = false;

  constructor(
    private readonly host: ToolHost,
    private readonly tools: ToolController,
    private readonly view: ViewTransform,
    private readonly handlers: CanvasInputHandlers,
  ) {}

  /** The remembered snap target, for the cursor's marker; null when the pointer is not on one. */
  snapTarget(): Point | null {
    return this.snapped;
  }

  down(input: PointerInput): void {
    const snap = this.host.snapshot();
    const world = this.view.toWorld(input.screen);
    this.still = input.screen;
    if (input.button === 1 || (input.button === 0 && input.altKey)) {
      this.handlers.pan.start(input.screen);
      return;
    }
    if (snap.readOnly || input.button !== 0) return;
    if (snap.comparing) {
      this.handlers.compare?.press(world, input);
      return;
    }
    // A Shift pressed or released where no key event reached the page (another window had the
    // keyboard): the press goes by the state it carries, not by the hover before it.
    if (input.shiftKey !== this.shift) {
      this.shift = input.shiftKey;
      this.updateSnap(world, input.shiftKey);
    }
    const event = this.pointer(this.snapped ?? world, world, input);
    if (snap.isCalibrating) return this.tools.pressCalibration(event);
    if (snap.isBatchRenameActive) return this.tools.pressRegion('batchRename', world);
    if (snap.isAutoCountActive) {
      if (snap.autoCountRegion === null) return this.tools.pressRegion('autoCount', world);
      this.host.request(autoCountClick(snap.autoCountCandidates, snap.currentPageId, snap.autoCountRegion, world, () => this.host.newId()));
      return;
    }
    if (snap.isCuttingOut) return this.tools.pressCutout(event);
    if (this.handlers.select?.press(world, input)) return;
    if (snap.activeTool !== 'select') this.tools.pressTool(event);
  }

  /** Returns the point the drawing tools use: the snapped vertex or the pointer's world point. */
  move(input: PointerInput): Point {
    this.still = input.screen;
    this.shift = input.shiftKey;
    const world = this.view.toWorld(input.screen);
    if (this.handlers.pan.move(input.screen) || this.handlers.compare?.move(world)) return this.unsnapped(world);
    return this.hover(world, input);
  }

  /**
   * Re-hover at the last pointer position: what a move of the pointer to where it stands would do
   * now, through the current view and with the held Shift. Shift pressed or released, snapping
   * toggled, the view zoomed or panned, the page or its markups changed: the snap target, the
   * preview and the badge follow at once, and the next press lands where they showed. Answers the
   * point the drawing tools use; null while the pointer is not over the canvas.
   */
  rehover(): Point | null {
    if (this.still === null) return null;
    const world = this.view.toWorld(this.still);
    // The pointer did not move: there is no pan or compare drag to carry on.
    if (this.host.snapshot().comparing) return this.unsnapped(world);
    return this.hover(world, { screen: this.still, button: -1, altKey: false, shiftKey: this.shift });
  }

  /** Shift pressed or released (a key, or the window losing the keyboard); true when that changed it. */
  setShift(held: boolean): boolean {
    if (held === this.shift) return false;
    this.shift = held;
    return true;
  }

  up(input: PointerInput): void {
    const world = this.view.toWorld(input.screen);
    const compareEnded = this.handlers.compare?.release() ?? false;
    const panEnded = this.handlers.pan.end();
    if (compareEnded || panEnded || this.host.snapshot().comparing) return;
    const event = this.pointer(this.snapped ?? world, world, input);
    if (this.tools.releaseTool(event)) return;
    if (this.tools.releaseRegion('batchRename', world)) return;
    if (this.tools.releaseRegion('autoCount', world)) return;
    this.handlers.select?.release(world, input);
  }

  /** The pointer left the canvas: no snap target remains, and nothing to re-hover at. */
  leave(): void {
    this.snapped = null;
    this.still = null;
  }

  /**
   * A drag of the select tool or of a panel's region ends with nothing changed: Escape and a
   * right-click in the middle of one. True when one was running.
   */
  cancelDrag(): boolean {
    const cancelled = this.handlers.select?.cancel() ?? false;
    return this.tools.cancelRegion() || cancelled;
  }

  doubleClick(): void {
    if (!this.host.snapshot().readOnly && this.tools.isDrawing()) this.tools.finish();
  }

  /** Enter and N finish the shape in progress; Escape and C end a drag, or else drop the shape. True when the key was taken. */
  key(input: KeyInput): boolean {
    const key = input.key.length === 1 ? input.key.toUpperCase() : input.key;
    if ((key === 'Enter' || (key === 'N' && !input.ctrlOrMeta)) && this.tools.isDrawing()) {
      this.tools.finish();
      return true;
    }
    if (key === 'Escape' || (key === 'C' && !input.ctrlOrMeta)) {
      if (!this.cancelDrag()) this.tools.cancel(key);
      return true;
    }
    return false;
  }

  /** The select tool's edits and the drawing tools' moves with the pointer at `world`. */
  private hover(world: Point, input: PointerInput): Point {
    if (this.handlers.select?.move(world, input)) return this.unsnapped(world);
    if (this.tools.isRegionDragging()) this.tools.moveRegion(world);
    const point = this.updateSnap(world, input.shiftKey);
    this.tools.moveTool(this.pointer(point, world, input));
    return point;
  }

  /** A snap target found before a pan or an edit no longer lies under the pointer. */
  private unsnapped(world: Point): Point {
    this.snapped = null;
    return world;
  }

  private updateSnap(world: Point, shift: boolean): Point {
    const snap = this.host.snapshot();
    this.snapped = snappingApplies(snap, shift) ? findSnapPoint(world, this.host.pageMarkups(snap.currentPageId)) : null;
    return this.snapped ?? world;
  }

  private pointer(point: Point, raw: Point, input: PointerInput): ToolPointer {
    return { point, raw, shift: input.shiftKey, viewScale: this.view.scale(), clicks: input.clicks ?? 1 };
  }
}
