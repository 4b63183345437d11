import { describe, expect, it } from 'vitest';
import { rasterFontSize } from '../labelRaster';

describe('label raster size', () => {
  it('stays the same through a zoom for a label of constant size on screen', () => {
    // A 12 px label: 12 / s world units at view scale s.
    const sizes = [0.1, 0.37, 1, 2.5, 20].map((s) => rasterFontSize(12 / s, s));
    expect(new Set(sizes).size).toBe(1);
    expect(sizes[0]).toBeGreaterThanOrEqual(24); // twice its device size
    expect(sizes[0]).toBeLessThan(24 * 1.19);
  });

  it.each([
    // font size (world units), device pixels per world unit, raster size
    [22, 0.3, 2 ** (Math.ceil(Math.log2(13.2) * 4) / 4)],
    [22, 0.305, 2 ** (Math.ceil(Math.log2(13.2) * 4) / 4)], // the same quarter-octave step
    [22, 1, 2 ** (Math.ceil(Math.log2(44) * 4) / 4)],
    [96, 20, 384], // capped
    [0.01, 1, 1],
  ])('a %d-unit label at %d device pixels per unit rasterises at %d', (font, ppw, raster) => {
    expect(rasterFontSize(font, ppw)).toBeCloseTo(raster, 9);
  });
});
