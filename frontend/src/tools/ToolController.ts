import type { Point } from '../geometry/types';
import { measuresNothing } from '../markups/markupEdits';
import type { MarkupData } from '../markups/types';
import { calibrationClicks } from './machines/calibrationClicks';
import { countTool } from './machines/countTool';
import { cutoutTool } from './machines/cutoutTool';
import { drawTool } from './machines/drawTool';
import { finishShape } from './machines/finishShape';
import { highlightTool } from './machines/highlightTool';
import type { PlacingState, ToolMachine } from './machines/machine';
import { IDLE } from './machines/machine';
import { areaTool, linearTool } from './machines/polylineTools';
import type { RegionDragState, RegionTarget } from './machines/regionDrag';
import { regionDrag } from './machines/regionDrag';
import { noteTool, rulerTool, segmentTool } from './machines/twoPointTools';
import { ToolRun } from './ToolRun';
import type { ActiveTool, DrawingTool, ToolHost, ToolPointer } from './types';
import { isDrawingTool } from './types';

/** A machine together with its current state. */
interface RunningMachine {
  readonly tool: DrawingTool;
  press(event: ToolPointer): void;
  move(event: ToolPointer): void;
  release(event: ToolPointer): boolean;
  finish(): void;
  points(): Point[];
}

function running<S>(machine: ToolMachine<S>, run: ToolRun): RunningMachine {
  let state = machine.initial;
  return {
    tool: machine.tool,
    press: (event) => void (state = machine.press(state, event, run)),
    move: (event) => void (state = machine.move(state, event, run)),
    release(event) {
      const result = machine.release(state, event, run);
      state = result.state;
      return result.handled;
    },
    finish: () => void (state = machine.finish(state, run)),
    points: () => machine.points(state),
  };
}

const MACHINES: Record<DrawingTool, ToolMachine<never>> = {
  area: areaTool,
  linear: linearTool,
  segment: segmentTool,
  ruler: rulerTool,
  count: countTool,
  note: noteTool,
  draw: drawTool,
  highlight: highlightTool,
} as Record<DrawingTool, ToolMachine<never>>;

/** Tools whose unfinished shape is completed, not dropped, when the user picks another tool. */
const FINISHED_ON_TOOL_CHANGE: ReadonlySet<ActiveTool> = new Set(['area', 'linear', 'segment']);

/** Escape drops the shape in progress; C also hands back to the select tool. */
export type CancelKey = 'Escape' | 'C';

function measuresNothingYet(markup: MarkupData): boolean {
  return measuresNothing(markup) || (markup.type === 'count' && (markup.properties.count ?? 0) === 0);
}

/**
 * The canvas-local drawing state of one page canvas: the machine of the active tool, the cut-out,
 * the calibration clicks and the region drags, and the tool run's active markup. Every entry
 * first catches up with a tool change made in the store.
 */
export class ToolController {
  private readonly run: ToolRun;
  private tool: ActiveTool;
  private page: string;
  private machine: RunningMachine | null;
  private cutout: PlacingState = IDLE;
  private calibration: PlacingState = IDLE;
  private region: RegionDragState = regionDrag.initial;
  private depth = 0;

  constructor(private readonly host: ToolHost) {
    this.run = new ToolRun(host);
    this.tool = host.snapshot().activeTool;
    this.page = host.snapshot().currentPageId;
    this.machine = this.machineFor(this.tool);
  }

  /** The active markup of the tool run, for the drawing of the shape in progress. */
  activeMarkupId(): string | null {
    return this.run.activeMarkupId();
  }

  /** The points of the shape (or cut-out) in progress; empty when none is. */
  pointsInProgress(): Point[] {
    const cutout = cutoutTool.points(this.cutout);
    return cutout.length > 0 ? cutout : (this.machine?.points() ?? []);
  }

  calibrationPoints(): Point[] {
    return this.calibration.phase === 'placing' ? this.calibration.points : [];
  }

  isDrawing(): boolean {
    return this.pointsInProgress().length > 0;
  }

  isRegionDragging(): boolean {
    return this.region.phase === 'dragging';
  }

  pressTool(event: ToolPointer): void {
    this.step(() => this.machine?.press(event));
  }

  pressCutout(event: ToolPointer): void {
    this.step(() => (this.cutout = cutoutTool.press(this.cutout, event, this.run)));
  }

  pressCalibration(event: ToolPointer): void {
    this.step(() => (this.calibration = calibrationClicks.press(this.calibration, event, this.run)));
  }

  pressRegion(target: RegionTarget, point: Point): void {
    this.step(() => (this.region = regionDrag.press(target, point)));
  }

  moveRegion(point: Point): void {
    this.step(() => (this.region = regionDrag.move(this.region, point, this.run)));
  }

  /** The pointer's move for the shape in progress (or the calibration line), with the snapped point. */
  moveTool(event: ToolPointer): void {
    this.step(() => {
      if (this.host.snapshot().isCalibrating) this.calibration = calibrationClicks.move(this.calibration, event, this.run);
      else if (this.cutout.phase === 'placing') this.cutout = cutoutTool.move(this.cutout, event, this.run);
      else this.machine?.move(event);
    });
  }

  /** True when the active tool took the release. */
  releaseTool(event: ToolPointer): boolean {
    return this.step(() => this.machine?.release(event) ?? false);
  }

  releaseRegion(target: RegionTarget, point: Point): boolean {
    return this.step(() => {
      const result = regionDrag.release(this.region, target, point, this.run);
      this.region = result.state;
      return result.handled;
    });
  }

  /** Ends a region drag with no region set; true when one was running. */
  cancelRegion(): boolean {
    if (this.region.phase !== 'dragging') return false;
    this.region = regionDrag.initial;
    this.host.showPreview(null);
    return true;
  }

  /** Enter, N or a double-click: closes the cut-out or the shape in progress. */
  finish(): void {
    this.step(() => {
      if (this.cutout.phase === 'placing') this.cutout = cutoutTool.finish(this.cutout, this.run);
      else this.machine?.finish();
    });
  }

  /**
   * Escape or C on the canvas: recording stops, the shape in progress is dropped (with the markup
   * it began when that measures nothing yet), then the cut-out or the selection goes.
   */
  cancel(key: CancelKey): void {
    this.step(() => {
      const snap = this.host.snapshot();
      const target = this.run.active() ?? (snap.recordingMarkupId === null ? null : this.host.findMarkup(snap.recordingMarkupId));
      const hadShape = this.isDrawing();
      this.run.stopRecording();
      if (hadShape && target !== null && measuresNothingYet(target)) this.host.request({ kind: 'deleteMarkup', id: target.id });
      this.run.forget();
      this.resetShapes();
      if (snap.isCuttingOut) {
        this.host.request({ kind: 'cancelCutout' });
        if (key === 'C') this.clearSelectionAndSelectTool(snap.activeTool);
        return;
      }
      // Ids of markups an undo took away select nothing the user can see.
      const selected = snap.selectedMarkupIds.some((id) => this.host.findMarkup(id) !== null);
      this.host.request({ kind: 'setSelection', ids: [] });
      if (key === 'C' || !selected) this.toSelectTool(snap.activeTool);
    });
  }

  /** Catches up with the store's active tool and page; the canvas calls it when either changes. */
  toolChanged(): void {
    this.step(() => undefined);
  }

  private clearSelectionAndSelectTool(tool: ActiveTool): void {
    this.host.request({ kind: 'setSelection', ids: [] });
    this.toSelectTool(tool);
  }

  private toSelectTool(tool: ActiveTool): void {
    if (tool !== 'select') this.host.request({ kind: 'setActiveTool', tool: 'select' });
  }

  /**
   * Runs one entry. Requests made inside may change the active tool in the store; the change is
   * taken up once the entry is done, never in the middle of a machine's step.
   */
  private step<T>(body: () => T): T {
    if (this.depth === 0) this.syncTool();
    this.depth++;
    try {
      return body();
    } finally {
      this.depth--;
      if (this.depth === 0) this.syncTool();
    }
  }

  private syncTool(): void {
    const snap = this.host.snapshot();
    // Ended at its first click (Escape, a preset chosen): its line goes with it.
    if (!snap.isCalibrating && this.calibration.phase !== 'idle') {
      this.calibration = IDLE;
      this.host.showPreview(null);
    }
    if (!snap.isCuttingOut && this.cutout.phase !== 'idle') {
      this.cutout = IDLE;
      this.host.showPreview(null);
    }
    if (snap.currentPageId !== this.page) this.pageChanged(snap.currentPageId);
    const next = snap.activeTool;
    const previous = this.tool;
    if (next === previous) return;
    this.tool = next;
    const points = this.machine?.points() ?? [];
    const active = this.run.active();
    if (FINISHED_ON_TOOL_CHANGE.has(previous) && snap.recordingMarkupId === null && points.length > 0) {
      finishShape(this.run, previous as DrawingTool, points);
      this.run.forget();
    } else if (snap.recordingMarkupId !== null) {
      if (active?.id !== snap.recordingMarkupId) this.run.forget();
      this.run.adopt(snap.recordingMarkupId);
    } else {
      this.run.forget();
    }
    this.resetShapes();
    this.machine = this.machineFor(next);
  }

  /** Points clicked on one page mean nothing on another; the active markup is settled at the next press. */
  private pageChanged(page: string): void {
    this.page = page;
    const lineOrBox = this.calibration.phase !== 'idle' || this.isRegionDragging();
    this.calibration = IDLE;
    this.region = regionDrag.initial;
    if (this.isDrawing()) this.resetShapes();
    else if (lineOrBox) this.host.showPreview(null);
  }

  private resetShapes(): void {
    this.machine = this.machineFor(this.tool);
    this.cutout = IDLE;
    this.host.showPreview(null);
  }

  private machineFor(tool: ActiveTool): RunningMachine | null {
    return isDrawingTool(tool) ? running(MACHINES[tool], this.run) : null;
  }
}
