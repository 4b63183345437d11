import { describe, expect, it } from 'vitest';
import type { Point } from '../../geometry/types';
import { CompareInput } from '../compareInput';
import { INITIAL_COMPARE, nudged, withAlignmentPoint, withMode, type CompareState } from '../compareState';

function harness(initial: Partial<CompareState>) {
  let state: CompareState = { ...INITIAL_COMPARE, active: true, targetPageId: 'b:0', ...initial };
  const cursors: string[] = [];
  const input = new CompareInput({
    state: () => state,
    record: (p: Point) => (state = withAlignmentPoint(state, p)),
    nudge: (d: Point) => (state = nudged(state, d)),
    setCursor: (c) => cursors.push(c),
  });
  return { input, state: () => state, cursors };
}

describe('CompareInput', () => {
  it('an overlay point is taken back through the inverse of the current alignment', () => {
    // The overlay is turned a quarter and shifted: (x, y) shows at (-y + 100, x + 10).
    const h = harness(withMode({ ...INITIAL_COMPARE, active: true }, 'points'));
    const turned = { a: 0, b: 1, c: -1, d: 0, tx: 100, ty: 10 };
    Object.assign(h.state(), { transform: turned });
    h.input.press({ x: 5, y: 6 }, { shiftKey: false });
    h.input.press({ x: 100 - 20, y: 10 + 30 }, { shiftKey: false });
    const [pair] = h.state().pointPairs;
    expect(pair.base).toEqual({ x: 5, y: 6 });
    expect(pair.overlay!.x).toBeCloseTo(30, 9);
    expect(pair.overlay!.y).toBeCloseTo(20, 9);
    expect(h.cursors.at(-1)).toBe('crosshair');
  });

  it('Shift and drag in drag mode nudges by the pointer movement; the cursor follows', () => {
    const h = harness({ alignmentMode: 'drag' });
    h.input.setShift(true);
    expect(h.cursors.at(-1)).toBe('grab');
    h.input.press({ x: 10, y: 10 }, { shiftKey: true });
    expect(h.cursors.at(-1)).toBe('grabbing');
    h.input.move({ x: 15, y: 12 });
    h.input.move({ x: 25, y: 2 });
    expect(h.state().transform).toMatchObject({ tx: 15, ty: -8 });
    expect(h.input.release()).toBe(true);
    expect(h.cursors.at(-1)).toBe('grab');
    h.input.move({ x: 99, y: 99 });
    expect(h.state().transform).toMatchObject({ tx: 15, ty: -8 });
  });

  it.each([
    ['page mode', { alignmentMode: 'page' as const }, true],
    ['drag mode without Shift', { alignmentMode: 'drag' as const }, false],
  ])('a press in %s neither drags nor records', (_name, initial, shiftKey) => {
    const h = harness(initial);
    h.input.press({ x: 1, y: 1 }, { shiftKey });
    h.input.move({ x: 50, y: 50 });
    expect(h.state().transform.tx).toBe(0);
    expect(h.state().pointPairs).toEqual([]);
    expect(h.input.dragging).toBe(false);
  });

  it('a drag ends when drag mode ends', () => {
    const h = harness({ alignmentMode: 'drag' });
    h.input.press({ x: 0, y: 0 }, { shiftKey: true });
    Object.assign(h.state(), { alignmentMode: 'page' });
    h.input.stateChanged();
    expect(h.input.dragging).toBe(false);
    expect(h.cursors.at(-1)).toBe('default');
  });
});
