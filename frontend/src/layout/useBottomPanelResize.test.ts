import { describe, expect, it } from 'vitest';
import { panelHeightFor } from './useBottomPanelResize';

describe('bottom panel height', () => {
  it.each([
    [600, 1000, 400],
    [100, 1000, 600],
    [950, 1000, 100],
  ])('pointer at %d in a %d px window gives %d', (y, h, expected) => expect(panelHeightFor(y, h)).toBe(expected));
});
