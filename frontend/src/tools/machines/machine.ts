import type { Point } from '../../geometry/types';
import { finishShape } from './finishShape';
import type { ToolRun } from '../ToolRun';
import type { DrawingTool, ToolPointer } from '../types';

/** Points collected for the shape in progress; idle holds none. */
export type PlacingState = { phase: 'idle' } | { phase: 'placing'; points: Point[] };

export const IDLE: PlacingState = { phase: 'idle' };

export function pointsOf(state: PlacingState): Point[] {
  return state.phase === 'placing' ? state.points : [];
}

export function withPoint(state: PlacingState, point: Point): Point[] {
  return [...pointsOf(state), point];
}

/**
 * The points of a ring or run with the press's point added, unless it is the second press of a
 * double-click (which finishes the shape; a hand lands it a pixel or two from the first) or lands
 * on the screen pixel of the last point: either would leave a doubled vertex that a vertex drag
 * pulls apart into a spike.
 */
export function withVertex(state: PlacingState, event: ToolPointer): Point[] {
  const points = pointsOf(state);
  if (event.clicks >= 2 || onPixelOf(points[points.length - 1], event)) return points;
  return [...points, event.point];
}

/**
 * The points of a ring with the press's point added, unless it lands on the screen pixel of the
 * last point or of the first: a ring closes by itself, so a double-click closing it on its first
 * point would otherwise store that corner twice, and a drag of the corner would leave its twin
 * behind and change the area.
 */
export function withRingVertex(state: PlacingState, event: ToolPointer): Point[] {
  const points = pointsOf(state);
  return onPixelOf(points[0], event) ? points : withVertex(state, event);
}

function onPixelOf(vertex: Point | undefined, event: ToolPointer): boolean {
  return vertex !== undefined && Math.hypot(event.point.x - vertex.x, event.point.y - vertex.y) * event.viewScale < 1;
}

/**
 * One drawing tool as a small state machine over the canvas's pointer events and the finish
 * command (Enter, N, double-click). Each step returns the next state; the markup changes go out
 * through the run as requests.
 */
export interface ToolMachine<S> {
  readonly tool: DrawingTool;
  readonly initial: S;
  press(state: S, event: ToolPointer, run: ToolRun): S;
  move(state: S, event: ToolPointer, run: ToolRun): S;
  /** `handled` false lets the canvas offer the release to the region drags and the select tool. */
  release(state: S, event: ToolPointer, run: ToolRun): { state: S; handled: boolean };
  finish(state: S, run: ToolRun): S;
  points(state: S): Point[];
}

/** The preview of the points in progress followed by the pointer, shown while a shape is open. */
export function previewToPointer(run: ToolRun, tool: DrawingTool, state: PlacingState, event: ToolPointer): void {
  if (state.phase === 'placing') run.host.showPreview({ kind: 'shape', tool, points: [...state.points, event.point] });
}

export function notHandled<S>(state: S): { state: S; handled: boolean } {
  return { state, handled: false };
}

/**
 * A tool that collects clicked points: the pointer previews the next point, the release is not
 * its business, and the finish ends the points as a path. `press` is the tool's own.
 */
export function placingTool(tool: DrawingTool, press: ToolMachine<PlacingState>['press']): ToolMachine<PlacingState> {
  return {
    tool,
    initial: IDLE,
    press,
    move(state, event, run) {
      previewToPointer(run, tool, state, event);
      return state;
    },
    release: notHandled,
    finish(state, run) {
      finishShape(run, tool, pointsOf(state));
      return IDLE;
    },
    points: pointsOf,
  };
}
