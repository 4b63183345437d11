import { describe, expect, it } from 'vitest';
import { fakeFetcher, rgbaBody, rgbaHeader } from '../../canvas/__tests__/fakeImages';
import type { PageBox } from '../../canvas/pageBox';
import { CompareAbortError, loadComparePage, type ComparePageRequest } from '../compareLoader';
import { recolourPixels } from '../recolour';
import { OVERLAY_COLOUR, recolourBody, type RecolouredPiece } from '../recolourBody';
import { recolourHere, type Recolourer } from '../recolourClient';

describe('recolourBody', () => {
  it('cuts an image wider than a texture may be into pieces, each recoloured', () => {
    const body = rgbaBody(5, 3, 5 * 4 + 8, 0);
    const whole = new Uint8Array(5 * 3 * 4);
    for (let y = 0; y < 3; y++) whole.set(body.subarray(16 + y * 28, 16 + y * 28 + 20), y * 20);
    recolourPixels(whole, whole, 220, 38, 38);
    const image = recolourBody(body, OVERLAY_COLOUR, 2);
    expect(image.pieces.map(({ x, y, width, height }) => [x, y, width, height])).toEqual([
      [0, 0, 2, 2], [2, 0, 2, 2], [4, 0, 1, 2], [0, 2, 2, 1], [2, 2, 2, 1], [4, 2, 1, 1],
    ]);
    for (const p of image.pieces)
      for (let row = 0; row < p.height; row++) {
        const from = ((p.y + row) * 5 + p.x) * 4;
        expect(Array.from(p.pixels.subarray(row * p.width * 4, (row + 1) * p.width * 4))).toEqual(Array.from(whole.subarray(from, from + p.width * 4)));
      }
  });

  it.each([
    ['too wide', rgbaHeader(20000, 10), 'overlay too large: 20000x10px exceeds limits (16384x16384, 32000000px total)'],
    ['too many pixels', rgbaHeader(8000, 8000), 'overlay too large: 8000x8000px exceeds limits (16384x16384, 32000000px total)'],
    ['a bad magic word', rgbaHeader(2, 2, 8, 'XXXX', 16), 'Invalid compare RGBA header magic: 0x58585858'],
  ])('refuses a body %s', (_name, body, message) => {
    expect(() => recolourBody(body, OVERLAY_COLOUR, 4096)).toThrow(message);
  });
});

/** Records made and destroyed textures; a texture is its piece. */
function maker() {
  const made: RecolouredPiece[] = [];
  const destroyed = new Set<RecolouredPiece>();
  return { made, destroyed, make: (p: RecolouredPiece) => (made.push(p), p), destroy: (p: RecolouredPiece) => destroyed.add(p) };
}

const BOX: PageBox = [0, 0, 3000, 2000];

function request(fetcher: ComparePageRequest['fetcher'], signal = new AbortController().signal, box: PageBox = BOX, recolour: Recolourer = recolourHere): ComparePageRequest {
  // Fitted to 1000 x 600: min(1000 / 3000, 600 / 2000) * 0.9 = 0.27 pixels per point.
  return { fetcher, url: (r) => `http://h${r}`, documentId: 'd', pageIndex: 1, pageBox: async () => box, screen: { width: 1000, height: 600 }, dpr: 1, colour: OVERLAY_COLOUR, recolour, maxTextureSide: 1, signal };
}

describe('loadComparePage', () => {
  it('fetches the page once at the fitted zoom and stretches its pieces over the whole page', async () => {
    const f = fakeFetcher(() => 200); // a 2 x 2 body, cut into four 1 x 1 pieces
    const m = maker();
    const page = await loadComparePage(request(f.fetcher), m);
    expect(f.calls.map((c) => [c.url, c.accept])).toEqual([['http://h/rgba/page/d/1.png?zoom=0.27', 'application/x-mupdf-rgba']]);
    expect(page.zoom).toBe(0.27);
    expect(page.box).toEqual(BOX);
    expect(page.size).toEqual({ width: 9000, height: 6000 });
    expect(page.textures.map(({ x, y, width, height }) => [x, y, width, height])).toEqual([
      [0, 0, 4500, 3000], [4500, 0, 4500, 3000], [0, 3000, 4500, 3000], [4500, 3000, 4500, 3000],
    ]);
    expect(page.textures.every((t) => t.texture.pixels.every((v, k) => (k % 4 === 3 ? true : v === [220, 38, 38][k % 4])))).toBe(true);
    expect(m.destroyed.size).toBe(0);
  });

  it.each([
    ['a failing page', () => 404, BOX, 'Compare page fetch failed: 404'],
    ['a page refused as too large', () => 413, BOX, 'Compare page fetch failed: 413'],
    ['a bad page box', () => 200, [0, 0, 0, 100] as PageBox, 'Invalid page dimensions: 0 x 100'],
  ])('%s fails the load and leaves no texture behind', async (_name, answer, box, message) => {
    const m = maker();
    await expect(loadComparePage(request(fakeFetcher(answer).fetcher, undefined, box), m)).rejects.toThrow(message);
    expect(m.destroyed.size).toBe(m.made.length);
  });

  it.each([
    ['while the page is fetched', 'fetch'],
    ['while it is recoloured', 'recolour'],
  ])('an abort %s rejects as aborted and makes no texture', async (_name, when) => {
    const f = fakeFetcher(() => 200, false);
    const abort = new AbortController();
    let recoloured: () => void = () => {};
    const slowRecolour: Recolourer = (body, colour, side) => new Promise((resolve) => (recoloured = () => resolve(recolourBody(body, colour, side))));
    const m = maker();
    const settled = loadComparePage(request(f.fetcher, abort.signal, BOX, slowRecolour), m).catch((e) => e);
    await new Promise((r) => setTimeout(r, 0));
    if (when === 'recolour') {
      f.release();
      await new Promise((r) => setTimeout(r, 0));
    }
    abort.abort();
    recoloured();
    const error = await settled;
    expect(error).toBeInstanceOf(CompareAbortError);
    expect(error.message).toBe('Compare overlay load aborted');
    expect(m.made).toHaveLength(0);
  });
});
