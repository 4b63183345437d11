// The pointer on the canvas while comparing: collecting alignment points (an overlay point is
// taken back through the inverse alignment, so it is a point of the overlay page itself) and
// dragging the overlay with Shift held in drag mode. Owns the cursor shape meanwhile.
import type { Point } from '../geometry/types';
import { applyAffine, invertAffine } from './affine';
import type { CompareState } from './compareState';

export interface CompareInputDeps {
  state(): CompareState;
  record(point: Point): void;
  nudge(delta: Point): void;
  setCursor(cursor: string): void;
}

export class CompareInput {
  private dragFrom: Point | null = null;
  private shift = false;

  constructor(private readonly deps: CompareInputDeps) {}

  get dragging(): boolean {
    return this.dragFrom !== null;
  }

  press(world: Point, input: { shiftKey: boolean }): void {
    const c = this.deps.state();
    if (!c.active) return;
    this.shift = input.shiftKey;
    if (c.alignmentMode === 'points' && c.pendingPoint) {
      const back = c.pendingPoint.step === 'overlay' ? invertAffine(c.transform) : null;
      this.deps.record(back ? applyAffine(back, world) : world);
    } else if (c.alignmentMode === 'drag' && input.shiftKey) {
      this.dragFrom = world;
    }
    this.showCursor();
  }

  /** True while comparing: nothing else acts on the move. */
  move(world: Point): boolean {
    if (!this.deps.state().active) return false;
    if (this.dragFrom) {
      const delta = { x: world.x - this.dragFrom.x, y: world.y - this.dragFrom.y };
      this.dragFrom = world;
      if (delta.x || delta.y) this.deps.nudge(delta);
    }
    this.showCursor();
    return true;
  }

  /** Ends a drag; true when there was one. */
  release(): boolean {
    if (!this.dragFrom) return false;
    this.dragFrom = null;
    this.showCursor();
    return true;
  }

  setShift(held: boolean): void {
    if (this.shift === held) return;
    this.shift = held;
    if (this.deps.state().active) this.showCursor();
  }

  /** The state changed: a drag outside drag mode ends; the cursor follows the mode. */
  stateChanged(): void {
    const c = this.deps.state();
    if (!c.active || c.alignmentMode !== 'drag') this.dragFrom = null;
    this.showCursor();
  }

  cursor(): string {
    const c = this.deps.state();
    if (!c.active) return 'default';
    if (this.dragFrom) return 'grabbing';
    if (c.alignmentMode === 'points') return 'crosshair';
    return c.alignmentMode === 'drag' && this.shift ? 'grab' : 'default';
  }

  private showCursor(): void {
    this.deps.setCursor(this.cursor());
  }
}
