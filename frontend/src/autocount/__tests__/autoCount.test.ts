import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MarkupData } from '../../markups/types';
import type { AutoCountCandidate, Region } from '../../tools/types';
import { planApply } from '../applyAutoCount';
import { AutoCountScanner, reclassify, scanKey, type ScanState } from '../autoCountScanner';
import { classifyScore, requestMinScore } from '../classify';
import { previewRoute, previewSize, previewTile } from '../samplePreview';

const cand = (id: string, score: number, extra: Partial<AutoCountCandidate> = {}): AutoCountCandidate => ({
  id,
  pageId: 'doc:0',
  center: { x: score * 100, y: 1 },
  bbox: { x: 0, y: 0, width: 10, height: 10 },
  score,
  status: 'accepted',
  ...extra,
});

describe('classification', () => {
  it.each([
    [0.78, 0.8, 'accepted'],
    [0.78, 0.78, 'accepted'],
    [0.78, 0.7, 'low'],
    [0.78, 0.66, 'low'],
    [0.78, 0.6, 'rejected'],
    [0.45, 0.45, 'accepted'],
    [0.45, 0.33, 'low'],
    [0.45, 0.32, 'rejected'],
    [0.35, 0.3, 'low'],
    [0.35, 0.29, 'rejected'],
  ])('at threshold %f a score of %f is %s', (t, s, status) => {
    expect(classifyScore(s, t)).toBe(status);
  });

  it.each([
    [0.78, 0.62],
    [0.45, 0.45],
    [0.95, 0.79],
    [0.6, 0.45],
  ])('threshold %f asks the detector down to %f', (t, min) => {
    expect(requestMinScore(t)).toBeCloseTo(min, 10);
  });

  it('the slider at 0.60 accepts the 0.70 candidate unless the user toggled or placed it', () => {
    const list = [cand('a', 0.7, { status: 'low' }), cand('b', 0.7, { status: 'rejected', userModified: true }), cand('c', 0.5, { manual: true }), cand('d', 0.4, { status: 'low' }), cand('e', 0.5, { status: 'rejected' })];
    expect(reclassify(list, 0.6).map((c) => c.status)).toEqual(['accepted', 'rejected', 'accepted', 'rejected', 'low']);
  });
});

describe('the sample preview', () => {
  const PAGE = [0, 0, 612, 792] as const;
  it.each([
    ['a 30 x 30 box (10 points) gets a margin of 2 points', { x: 300, y: 300, width: 30, height: 30 }, { x: 98, y: 98, w: 14, h: 14 }],
    ['a 300 x 300 box gets 12', { x: 300, y: 300, width: 300, height: 300 }, { x: 88, y: 88, w: 124, h: 124 }],
    ['a 60 x 90 box gets 15% of its shorter side', { x: 300, y: 300, width: 60, height: 90 }, { x: 97, y: 97, w: 26, h: 36 }],
    ['a box at the page corner stays inside the page', { x: 0, y: 0, width: 30, height: 30 }, { x: 0, y: 0, w: 12, h: 12 }],
  ])('%s', (_name, region, tile) => {
    const got = previewTile(region, PAGE);
    for (const k of ['x', 'y', 'w', 'h'] as const) expect(got[k]).toBeCloseTo(tile[k], 6);
  });

  it('the image route has two decimals and the shown size fits the box', () => {
    expect(previewRoute('doc', 2, { x: 98, y: 98.125, w: 14, h: 14 })).toBe('/tile/doc/2.png?zoom=3&x=98.00&y=98.13&w=14.00&h=14.00');
    // Opened again (a revised plan): the revision keeps an image of the file before from being reused.
    expect(previewRoute('doc', 2, { x: 98, y: 98.125, w: 14, h: 14 }, 3)).toBe('/tile/doc/2.png?zoom=3&x=98.00&y=98.13&w=14.00&h=14.00&rev=3');
    // 14 points at zoom 3 is 42 pixels: magnified min(180/42, 110/42, 4) = 2.62 times.
    expect(previewSize({ w: 14, h: 14 })).toEqual({ width: 110, height: 110 });
    // A long thin sample keeps its short side at 44 pixels.
    expect(previewSize({ w: 200, h: 4 }).height).toBe(44);
  });
});

describe('apply', () => {
  const base = {
    hasProject: true,
    currentPageId: 'doc:0',
    targetMarkupId: null as string | null,
    pageMarkups: [] as MarkupData[],
    countDefaults: { color: '#ff0000', count: 0 },
    newId: () => 'new-1',
  };
  const five: MarkupData = {
    id: 'm5',
    type: 'count',
    pageId: 'doc:0',
    paths: [[{ x: 1, y: 1 }, { x: 2, y: 2 }], [{ x: 3, y: 3 }, { x: 4, y: 4 }, { x: 5, y: 5 }]],
    properties: { color: '#00ff00', count: 5, name: 'Fixtures' },
  };
  const accepted3 = [cand('a', 0.9), cand('b', 0.5, { status: 'low' }), cand('c', 0.85), cand('d', 0.8, { pageId: 'doc:1' }), cand('e', 0.81)];

  it('into a 5-point target: one path of 8 points and "Added 3 counts"', () => {
    const out = planApply({ ...base, candidates: accepted3, targetMarkupId: 'm5', pageMarkups: [five] });
    expect(out).toMatchObject({ kind: 'extend', id: 'm5', toast: 'Added 3 counts' });
    if (out.kind !== 'extend') throw new Error(out.kind);
    expect(out.paths).toHaveLength(1);
    expect(out.paths[0].map((p) => p.x)).toEqual([1, 2, 3, 4, 5, 90, 85, 81]);
    expect(out.properties).toEqual({ color: '#00ff00', count: 8, name: 'Fixtures' });
  });

  it('without a target on the page: a new count from a copy of the count defaults', () => {
    for (const targetMarkupId of [null, 'm5', 'gone']) {
      const out = planApply({ ...base, candidates: [cand('a', 0.9)], targetMarkupId, pageMarkups: targetMarkupId === 'm5' ? [{ ...five, type: 'linear' }] : [] });
      expect(out).toMatchObject({ kind: 'create', toast: 'Recorded 1 count', markup: { id: 'new-1', type: 'count', pageId: 'doc:0', paths: [[{ x: 90, y: 1 }]], properties: { color: '#ff0000', count: 1 } } });
      if (out.kind === 'create') expect(out.markup.properties).not.toBe(base.countDefaults);
    }
  });

  it.each([
    ['no project', { hasProject: false }, 'Open a page before applying Auto Count results'],
    ['no page', { currentPageId: null }, 'Open a page before applying Auto Count results'],
    ['nothing accepted on the page', { candidates: [cand('a', 0.5, { status: 'low' }), cand('b', 0.9, { pageId: 'doc:3' })] }, 'No accepted Auto Count matches to apply'],
  ])('refused with %s', (_name, patch, message) => {
    expect(planApply({ ...base, candidates: [cand('a', 0.9)], ...patch })).toEqual({ kind: 'refused', toast: message });
  });
});

describe('the scan', () => {
  const REGION: Region = { x: 10.5, y: 20, width: 30, height: 40 };
  interface Call {
    args: Record<string, unknown>;
    resolve(v: unknown): void;
    reject(e: unknown): void;
  }
  function harness() {
    const calls: Call[] = [];
    const state: ScanState = { currentPageId: 'doc:2', isAutoCountActive: true, autoCountRegion: REGION, autoCountThreshold: 0.78, pdfRevisions: {} };
    const candidates: AutoCountCandidate[][] = [];
    const toasts: string[] = [];
    const debug: string[] = [];
    let ids = 0;
    const scanner = new AutoCountScanner({
      invoke: ((_c: string, args: Record<string, unknown>) => new Promise((resolve, reject) => calls.push({ args, resolve, reject }))) as never,
      state: () => state,
      setCandidates: (c) => candidates.push(c),
      newId: () => `c${++ids}`,
      errorToast: (m) => toasts.push(m),
      debug: (m) => debug.push(m),
      now: () => 0,
    });
    return { calls, state, candidates, toasts, debug, scanner };
  }
  const results = [
    { center: { x: 1, y: 2 }, bbox: { x: 0, y: 0, width: 2, height: 4 }, score: 0.8 },
    { center: { x: 5, y: 6 }, bbox: { x: 4, y: 4, width: 2, height: 4 }, score: 0.7 },
    { center: { x: 9, y: 9 }, bbox: { x: 8, y: 8, width: 2, height: 2 }, score: 0.6 },
  ];
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  it('sends the box at zoom 3 with minScore 0.62 and classifies the reply in its order', async () => {
    const h = harness();
    h.scanner.maybeScan();
    expect(h.calls.map((c) => c.args)).toEqual([{ id: 'doc', pageIdx: 2, x: 10.5, y: 20, width: 30, height: 40, zoom: 3, minScore: 0.62 }]);
    expect(h.scanner.state).toEqual({ scanning: true, message: 'Rendering and matching current page...' });
    h.calls[0].resolve(results);
    await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
    expect(h.candidates.at(-1)!.map((c) => [c.id, c.pageId, c.status])).toEqual([
      ['c1', 'doc:2', 'accepted'],
      ['c2', 'doc:2', 'low'],
      ['c3', 'doc:2', 'rejected'],
    ]);
    expect(h.scanner.state.message).toBe('Found 3 candidates');
    // The same box on the same page is not scanned again by itself; "Rescan" does.
    h.scanner.maybeScan();
    expect(h.calls).toHaveLength(1);
    void h.scanner.rescan();
    expect(h.calls).toHaveLength(2);
  });

  it('a page change while scanning drops the reply; nothing is scanned until a new box', async () => {
    const h = harness();
    h.scanner.maybeScan();
    Object.assign(h.state, { currentPageId: 'doc:3', autoCountRegion: null });
    h.calls[0].resolve(results);
    await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
    expect(h.candidates).toEqual([[]]);
    expect(h.debug).toContain('[AutoCount] scan:stale_result_dropped');
    h.scanner.maybeScan();
    expect(h.calls).toHaveLength(1);
    h.state.autoCountRegion = { ...REGION, x: 50 };
    h.scanner.maybeScan();
    expect(h.calls.at(-1)!.args).toMatchObject({ pageIdx: 3, x: 50 });
  });

  it.each([
    ['a reply', (c: Call) => c.resolve(results), '[AutoCount] scan:stale_result_dropped'],
    ['an error', (c: Call) => c.reject(new Error('render failed')), '[AutoCount] scan:stale_error_dropped'],
  ])('%s of an older scan neither ends nor overwrites the newer scan', async (_name, settle, line) => {
    const h = harness();
    h.scanner.maybeScan();
    void h.scanner.rescan();
    settle(h.calls[0]);
    await vi.waitFor(() => expect(h.debug).toContain(line));
    expect(h.scanner.state).toEqual({ scanning: true, message: 'Rendering and matching current page...' });
    expect(h.toasts).toEqual([]);
    h.calls[1].resolve([results[0]]);
    await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
    expect(h.scanner.state.message).toBe('Found 1 candidate');
  });

  it('a failure of the current scan says so; closing drops a reply still out', async () => {
    const h = harness();
    h.scanner.maybeScan();
    h.calls[0].reject(new Error('render failed'));
    await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
    expect(h.scanner.state.message).toBe('Scan failed. Check the backend log for the last AutoCount stage.');
    expect(h.toasts).toEqual(['Auto count scan failed']);
    void h.scanner.rescan();
    h.scanner.close();
    h.calls[1].resolve(results);
    await vi.waitFor(() => expect(h.debug).toContain('[AutoCount] scan:stale_result_dropped'));
    expect(h.scanner.state).toEqual({ scanning: false, message: '' });
    expect(h.candidates.at(-1)).toEqual([]);
  });

  it('after the box is cleared, the same box drawn again is scanned again', async () => {
    const h = harness();
    h.scanner.maybeScan();
    h.calls[0].resolve(results);
    await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
    h.state.autoCountRegion = null;
    h.scanner.maybeScan();
    h.state.autoCountRegion = { ...REGION };
    h.scanner.maybeScan();
    expect(h.calls).toHaveLength(2);
  });

  it('the scan key joins the numbers in their shortest form', () => {
    expect(scanKey('doc', 2, 0, { x: 1.5, y: 20, width: 0.1 + 0.2, height: 3e-7 })).toBe('doc:2:0:1.5:20:0.30000000000000004:3e-7');
  });

  it.each([
    ['after the scan', true],
    ['while it runs', false],
  ])('a plan revised %s: the old candidates go and the new drawing is scanned', async (_name, settledFirst) => {
    const h = harness();
    h.scanner.subscribe(() => h.scanner.maybeScan()); // as the panel does
    h.scanner.maybeScan();
    if (settledFirst) {
      h.calls[0].resolve(results);
      await vi.waitFor(() => expect(h.scanner.state.scanning).toBe(false));
      expect(h.candidates.at(-1)).toHaveLength(results.length);
    }
    h.state.pdfRevisions = { doc: 1 };
    h.scanner.maybeScan();
    if (!settledFirst) {
      h.calls[0].resolve(results);
      await vi.waitFor(() => expect(h.debug).toContain('[AutoCount] scan:stale_result_dropped'));
    }
    await vi.waitFor(() => expect(h.calls).toHaveLength(2));
    expect(h.candidates.at(-1)).toEqual([]);
    h.calls[1].resolve([results[0]]);
    await vi.waitFor(() => expect(h.scanner.state.message).toBe('Found 1 candidate'));
    expect(h.candidates.at(-1)).toHaveLength(1);
  });
});
