import { describe, expect, it } from 'vitest';
import { fakeFetcher, rgbaBody, rgbaHeader } from '../../canvas/__tests__/fakeImages';
import type { PageBox } from '../../canvas/pageBox';
import { CompareAbortError, loadComparePage, type ComparePageRequest } from '../compareLoader';
import { recolourPixels } from '../recolour';
import { OVERLAY_COLOUR, recolourBody, type RecolouredPiece } from '../recolourBody';
import { recolourHere } from '../recolourClient';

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

function request(fetcher: ComparePageRequest['fetcher'], signal = new AbortController().signal, box: PageBox = BOX): ComparePageRequest {
  return { fetcher, url: (r) => `http://h${r}`, documentId: 'd', pageIndex: 1, pageBox: async () => box, colour: OVERLAY_COLOUR, recolour: recolourHere, maxTextureSide: 64, signal };
}

const tooLargePage = (url: string) => (url.includes('/rgba/page/') ? 413 : 200);

describe('loadComparePage', () => {
  it('a page refused as too large comes in tiles placed at their world positions', async () => {
    const f = fakeFetcher(tooLargePage);
    const m = maker();
    const page = await loadComparePage(request(f.fetcher), m);
    expect(page.size).toEqual({ width: 9000, height: 6000 });
    expect(page.textures.map((t) => `${t.at.x},${t.at.y}`).sort()).toEqual(['0,0', '0,4095', '4095,0', '4095,4095', '8190,0', '8190,4095']);
    expect(f.calls.every((c) => c.accept === 'application/x-mupdf-rgba')).toBe(true);
    expect(f.calls[0].url).toBe('http://h/rgba/page/d/1.png?zoom=3');
    expect(f.calls[1].url).toBe('http://h/rgba/tile/d/1.png?zoom=3&x=0&y=0&w=1365&h=1365');
    expect(m.destroyed.size).toBe(0);
  });

  it.each([
    ['a failing tile', (url: string) => (url.includes('x=1365&y=1365') ? 500 : tooLargePage(url)), BOX, 'Compare tile fetch failed: 500'],
    ['a failing page', () => 404, BOX, 'Compare page fetch failed: 404'],
    ['a bad page box', tooLargePage, [0, 0, 0, 100] as PageBox, 'Invalid page dimensions: 0 x 100'],
  ])('%s fails the load and leaves no texture behind', async (_name, answer, box, message) => {
    const m = maker();
    await expect(loadComparePage(request(fakeFetcher(answer).fetcher, undefined, box), m)).rejects.toThrow(message);
    expect(m.destroyed.size).toBe(m.made.length);
  });

  it('an abort midway rejects as aborted and destroys the tiles already made', async () => {
    const f = fakeFetcher(tooLargePage, false);
    const abort = new AbortController();
    const m = maker();
    const loading = loadComparePage(request(f.fetcher, abort.signal), m);
    const settled = loading.catch((e) => e);
    for (let i = 0; i < 2; i++) {
      await new Promise((r) => setTimeout(r, 0));
      f.release();
    }
    await new Promise((r) => setTimeout(r, 0));
    abort.abort();
    f.release();
    const error = await settled;
    expect(error).toBeInstanceOf(CompareAbortError);
    expect(error.message).toBe('Compare overlay load aborted');
    expect(m.made.length).toBeGreaterThan(0);
    expect(m.destroyed.size).toBe(m.made.length);
  });
});
