import { distance } from '../../geometry/primitives';
import type { Point } from '../../geometry/types';
import { colorNumber } from '../colors';
import type { ToolMachine } from './machine';

export type HighlightState = { phase: 'idle' } | { phase: 'dragging'; markupId: string; start: Point };

/** A drag shorter than this many screen pixels is a click and makes no highlight. */
export const MIN_HIGHLIGHT_DRAG_PX = 10;

const IDLE: HighlightState = { phase: 'idle' };

/** Top-left, top-right, bottom-right, bottom-left of the box the two points span. */
export function boxCorners(a: Point, b: Point): Point[] {
  const left = Math.min(a.x, b.x);
  const right = Math.max(a.x, b.x);
  const top = Math.min(a.y, b.y);
  const bottom = Math.max(a.y, b.y);
  return [{ x: left, y: top }, { x: right, y: top }, { x: right, y: bottom }, { x: left, y: bottom }];
}

/** Highlight: a drag spans a rectangle, which becomes the selection; then the select tool takes over. */
export const highlightTool: ToolMachine<HighlightState> = {
  tool: 'highlight',
  initial: IDLE,
  press(_state, event, run) {
    const snap = run.snapshot();
    const markupId = run.host.newId();
    run.request({
      kind: 'addMarkup',
      markup: { id: markupId, type: 'highlight', paths: [], properties: structuredClone(snap.toolDefaults.highlight), pageId: snap.currentPageId },
    });
    // Held as the run's markup, so that a run ended mid-drag takes the empty highlight with it.
    run.adopt(markupId);
    return { phase: 'dragging', markupId, start: event.raw };
  },
  move(state, event, run) {
    if (state.phase !== 'dragging') return state;
    const defaults = run.snapshot().toolDefaults.highlight;
    const color = colorNumber(defaults.color, 0xffff00);
    const alpha = typeof defaults.alpha === 'number' ? defaults.alpha : 0.4;
    run.host.showPreview({ kind: 'rect', from: state.start, to: event.raw, fill: color, fillAlpha: alpha, stroke: color, strokeWidth: 1 });
    return state;
  },
  release(state, event, run) {
    if (state.phase !== 'dragging') return { state, handled: false };
    run.host.showPreview(null);
    run.adopt(null);
    if (distance(state.start, event.raw) < MIN_HIGHLIGHT_DRAG_PX / event.viewScale) {
      run.request({ kind: 'deleteMarkup', id: state.markupId });
      return { state: IDLE, handled: true };
    }
    const properties = run.host.findMarkup(state.markupId)?.properties ?? run.snapshot().toolDefaults.highlight;
    run.request({ kind: 'updateMarkup', id: state.markupId, patch: { paths: [boxCorners(state.start, event.raw)], properties } });
    run.request({ kind: 'setSelection', ids: [state.markupId] });
    run.request({ kind: 'setActiveTool', tool: 'select' });
    return { state: IDLE, handled: true };
  },
  finish: (state) => state,
  points: () => [],
};
