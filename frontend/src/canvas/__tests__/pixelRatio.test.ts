import { describe, expect, it } from 'vitest';
import { canvasPixelRatio } from '../pixelRatio';

describe('the canvas pixel ratio', () => {
  it.each([
    ['a plain screen', 1, 1280, 1280, 1],
    ['a screen at twice the scale', 2, 1280, 1280, 2],
    // 1280 window pixels hold 853 CSS pixels: the page is zoomed by 1.5 and each CSS pixel is 3 device pixels.
    ['twice the scale with the page zoomed by the text scale of 1.5', 2, 1280, 853, 3],
    ['a text scale of 1.25 on a plain screen', 1, 1280, 1024, 1.25],
    ['a window narrower than its page (no zoom to add)', 2, 1200, 1280, 2],
    ['no window size yet', 2, 0, 0, 2],
    ['no ratio given', 0, 1280, 1280, 1],
  ])('%s', (_what, devicePixelRatio, outerWidth, innerWidth, expected) => {
    expect(canvasPixelRatio({ devicePixelRatio, outerWidth, innerWidth })).toBeCloseTo(expected, 6);
  });
});
