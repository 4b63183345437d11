import { describe, expect, it } from 'vitest';
import { recolourPixels } from '../recolour';

const BLUE = [37, 99, 235] as const;

/** A grey of luminance exactly `l` (R = G = B). */
const grey = (l: number, a = 255) => [l, l, l, a];

describe('recolourPixels', () => {
  it.each([
    ['white paper', grey(255), 0],
    ['L = 247 just above the paper threshold', grey(247), 0],
    ['L = 246 keeps a faint line (12.15 rounds to 12)', grey(246), 12],
    ['black ink', grey(0), 255],
    ['mid grey, (255 - 128) x 1.35 = 171.45', grey(128), 171],
    ['black ink at A = 128 is halved (128 / 255 x 255)', grey(0, 128), 128],
    ['fully transparent ink', grey(0, 0), 0],
    ['pure red, L = 54.213', [255, 0, 0, 255], 255],
    ['pure green, L = 182.376, k = 98.04', [0, 255, 0, 255], 98],
  ])('%s', (_name, pixel, alpha) => {
    const out = new Uint8Array(4);
    recolourPixels(new Uint8Array(pixel), out, ...BLUE);
    expect(Array.from(out)).toEqual([...BLUE, alpha]);
  });

  it('recolours in place, every pixel on its own', () => {
    const pixels = new Uint8Array([...grey(255), ...grey(0), ...grey(246), ...grey(0, 128)]);
    recolourPixels(pixels, pixels, 220, 38, 38);
    expect(Array.from(pixels)).toEqual([220, 38, 38, 0, 220, 38, 38, 255, 220, 38, 38, 12, 220, 38, 38, 128]);
  });
});
