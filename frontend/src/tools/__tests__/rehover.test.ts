import { describe, expect, it } from 'vitest';
import type { Point } from '../../geometry/types';
import type { MarkupData } from '../../markups/types';
import type { DrawingPreview, DrawingTool } from '../types';
import { PointerRouter } from '../PointerRouter';
import { ToolController } from '../ToolController';
import { Canvas, FakeStore, PAGE_A, PAGE_B } from './fakeHost';

// The pointer stands at screen (1008, 1000), 8 world units right of corner A of another markup;
// zoomed out to half, the same screen point lies 7.8 units from corner B.
const STILL: Point = { x: 1008, y: 1000 };
const CORNER_A: Point = { x: 1000, y: 1000 };
const CORNER_B: Point = { x: 2010, y: 1995 };
const FIRST: Point = { x: 700, y: 700 };

const other: MarkupData = { id: 'other', type: 'area', pageId: PAGE_A, paths: [[CORNER_A, CORNER_B, { x: 1000, y: 2500 }]], properties: {} };

type Tool = 'area' | 'linear' | 'segment';
type Phase = 'idle' | 'pointing' | 'holding';

interface Change {
  /** Shift held while the pointer moved to where it stands, and at the press after the change. */
  shift: [before: boolean, after: boolean];
  apply(c: Canvas): void;
  /** Where the pointer counts as being after the change. */
  expected: Point;
  /** Where it counted as being before. */
  stale: Point;
}

const CHANGES: Record<string, Change> = {
  'Shift pressed': { shift: [false, true], apply: (c) => c.router.setShift(true), expected: STILL, stale: CORNER_A },
  'Shift released': { shift: [true, false], apply: (c) => c.router.setShift(false), expected: CORNER_A, stale: STILL },
  'snapping switched off': {
    shift: [false, false],
    apply: (c) => {
      c.store.ui.snapEnabled = false;
    },
    expected: STILL,
    stale: CORNER_A,
  },
  'zoomed out by a key': { shift: [false, false], apply: (c) => c.setView({ scale: 0.5, x: 0, y: 0 }), expected: CORNER_B, stale: CORNER_A },
  'page turned': {
    shift: [false, false],
    apply: (c) => {
      c.store.ui.currentPageId = PAGE_B;
      c.tools.toolChanged();
    },
    expected: STILL,
    stale: CORNER_A,
  },
};

/** The tool with its shape in the phase, the pointer then brought to STILL. */
function standing(tool: DrawingTool, phase: Phase, shift: boolean): Canvas {
  const c = new Canvas();
  c.store.add(other);
  c.pick(tool);
  if (phase === 'pointing') c.click(FIRST.x, FIRST.y);
  if (phase === 'holding') {
    c.hover(FIRST.x, FIRST.y);
    c.press(FIRST.x, FIRST.y);
  }
  c.hover(STILL.x, STILL.y, { shift });
  return c;
}

function previewPoints(preview: DrawingPreview | null | undefined): Point[] {
  return preview?.kind === 'shape' ? preview.points : [];
}

/** Every point the tool holds on the current page: the shape in progress and its markups' paths. */
function placedPoints(c: Canvas): Point[] {
  const page = c.store.markups[c.store.ui.currentPageId] ?? [];
  return [...c.tools.pointsInProgress(), ...page.filter((m) => m.id !== 'other').flatMap((m) => m.paths.flat())];
}

const TOOLS: Tool[] = ['area', 'linear', 'segment'];
const PHASES: Phase[] = ['idle', 'pointing', 'holding'];
const ROWS = Object.keys(CHANGES).flatMap((change) => TOOLS.flatMap((tool) => PHASES.map((phase) => [change, tool, phase] as const)));

describe('a re-hover at the unmoved pointer', () => {
  it.each(ROWS)('%s, %s tool, %s: the marker, the preview and the next press follow', (name, tool, phase) => {
    const change = CHANGES[name];
    const c = standing(tool, phase, change.shift[0]);
    change.apply(c);
    const snappedTo = (p: Point) => (p === STILL ? null : p);

    expect(c.router.rehover()).toEqual(change.expected);
    expect(c.router.snapTarget()).toEqual(snappedTo(change.expected));
    // A shape still in progress (a page turn drops it) is previewed to where the pointer counts as being.
    if (phase !== 'idle' && c.tools.isDrawing()) {
      const shown = previewPoints(c.store.previews.at(-1));
      expect(shown).toContainEqual(change.expected);
      expect(shown).not.toContainEqual(change.stale);
    }

    if (phase === 'holding') c.release(STILL.x, STILL.y, { shift: change.shift[1] });
    c.press(STILL.x, STILL.y, { shift: change.shift[1] });
    expect(placedPoints(c)).toContainEqual(change.expected);
    expect(placedPoints(c)).not.toContainEqual(change.stale);
  });

  it('off the canvas there is nothing to re-hover at', () => {
    const c = standing('linear', 'pointing', false);
    c.router.leave();
    const shown = c.store.previews.length;
    c.router.setShift(true);
    expect(c.router.rehover()).toBeNull();
    expect(c.router.snapTarget()).toBeNull();
    expect(c.store.previews).toHaveLength(shown);
  });

  it('a press whose Shift no key told of goes by the Shift it carries', () => {
    const c = standing('count', 'idle', false);
    expect(c.router.snapTarget()).toEqual(CORNER_A);
    c.press(STILL.x, STILL.y, { shift: true });
    expect(c.ofType('count')[0].paths).toEqual([[STILL]]);
  });

  it('a drag of the select tool is handed the pointer again, with the held Shift and through the new view', () => {
    const store = new FakeStore();
    const moves: [Point, boolean][] = [];
    let view = { scale: 1, x: 0, y: 0 };
    const select = { press: () => true, move: (world: Point, input: { shiftKey: boolean }) => (moves.push([world, input.shiftKey]), true), release: () => true, cancel: () => false };
    const router = new PointerRouter(store, new ToolController(store), { toWorld: (p) => ({ x: (p.x - view.x) / view.scale, y: (p.y - view.y) / view.scale }), scale: () => view.scale }, {
      pan: { start() {}, move: () => false, end: () => false },
      select,
    });
    const at = { screen: STILL, button: 0, altKey: false, shiftKey: false };
    router.down(at);
    router.move(at);
    router.setShift(true);
    router.rehover();
    view = { scale: 2, x: 8, y: 0 };
    router.rehover();
    expect(moves).toEqual([
      [STILL, false],
      [STILL, true],
      [{ x: 500, y: 500 }, true],
    ]);
    expect(router.snapTarget()).toBeNull();
  });

  it('Shift over a one-point area switches the preview between the rubber band and the rectangle', () => {
    const c = standing('area', 'pointing', false);
    c.router.setShift(true);
    c.router.rehover();
    expect(previewPoints(c.store.previews.at(-1))).toEqual([FIRST, { x: STILL.x, y: FIRST.y }, STILL, { x: FIRST.x, y: STILL.y }, FIRST]);
    c.router.setShift(false);
    c.router.rehover();
    expect(previewPoints(c.store.previews.at(-1))).toEqual([FIRST, CORNER_A]);
  });
});
