import { describe, expect, it } from 'vitest';
import { fittedPosition } from '../ContextMenu';

describe('context menu position', () => {
  const menu = { width: 160, height: 120 };
  const viewport = { width: 1000, height: 800 };
  it.each([
    ['at the pointer when it fits', { x: 100, y: 100 }, { left: 100, top: 100 }],
    ['moved left at the right edge', { x: 950, y: 100 }, { left: 840, top: 100 }],
    ['moved up at the bottom edge', { x: 100, y: 790 }, { left: 100, top: 680 }],
    ['into the corner', { x: 999, y: 799 }, { left: 840, top: 680 }],
  ])('%s', (_name, point, expected) => {
    expect(fittedPosition(point, menu, viewport)).toEqual(expected);
  });

  it('keeps the top-left corner on screen when the window is smaller than the menu', () => {
    expect(fittedPosition({ x: 50, y: 50 }, menu, { width: 100, height: 100 })).toEqual({ left: 0, top: 0 });
  });
});
