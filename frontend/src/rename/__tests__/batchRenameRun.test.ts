import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Project } from '../../project/types';
import { fakeStore } from '../../store/__tests__/fakeStore';
import type { Region } from '../../tools/types';
import { BatchRenameRun } from '../batchRenameRun';
import { startBatchRename } from '../startBatchRename';

const REGION: Region = { x: 1260, y: 2100, width: 510, height: 180 };

function harness(pageCount: number, answer: (page: number) => unknown) {
  const calls: Record<string, unknown>[] = [];
  let inFlight = 0;
  let most = 0;
  const state = {
    currentProject: { pdfs: [{ id: 'A', pageCount: 2 }, { id: 'B', pageCount }] } as unknown as Project,
    currentPageId: 'B:1' as string | null,
    batchRenameRegion: REGION as Region | null,
  };
  const run = new BatchRenameRun({
    invoke: (async (_command: string, args: Record<string, unknown>) => {
      calls.push(args);
      most = Math.max(most, ++inFlight);
      await new Promise((r) => setTimeout(r, 1));
      inFlight--;
      const out = answer(args.pageIdx as number);
      if (out instanceof Error) throw out;
      return out;
    }) as never,
    state: () => state,
  });
  return { run, calls, state, most: () => most };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('batch rename extraction', () => {
  it('reads every page of the current PDF in order, one at a time: 38 of 40 named', async () => {
    const h = harness(40, (p) => (p === 9 || p === 24 ? '   ' : `  A-1${String(p + 1).padStart(2, '0')} `));
    const done = h.run.start();
    await vi.runAllTimersAsync();
    await done;
    expect(h.calls.map((c) => c.pageIdx)).toEqual(Array.from({ length: 40 }, (_, i) => i));
    // Every page is read in the box drawn on the page on screen (B:1), which the core turns with each page.
    expect(h.calls[0]).toEqual({ id: 'B', pageIdx: 0, x: 1260, y: 2100, width: 510, height: 180, zoom: 3, drawnPageIdx: 1 });
    expect(h.most()).toBe(1);
    expect(h.run.state).toMatchObject({ extracting: false, progress: 100, pageCount: 40, pdfId: 'B' });
    expect(Object.keys(h.run.readyNames())).toHaveLength(38);
    expect(h.run.readyNames()[0]).toBe('A-101');
    expect(h.run.state.names[9]).toBeUndefined();
  });

  it('shows progress page by page and logs a failed page, which keeps no name', async () => {
    const h = harness(3, (p) => (p === 1 ? new Error('bad page') : `S-${p}`));
    const done = h.run.start();
    const seen: number[] = [];
    h.run.subscribe(() => seen.push(h.run.state.progress));
    await vi.runAllTimersAsync();
    await done;
    expect([...new Set(seen)]).toEqual([33, 67, 100]);
    expect(h.run.readyNames()).toEqual({ 0: 'S-0', 2: 'S-2' });
    expect(console.log).toHaveBeenCalledWith('[BatchRename] Failed to extract text for page 1:', expect.any(Error));
  });

  it('a PDF with no text in the box makes exactly one pass', async () => {
    const h = harness(5, () => '');
    for (let i = 0; i < 3; i++) {
      const done = h.run.start();
      await vi.runAllTimersAsync();
      await done;
    }
    expect(h.calls).toHaveLength(5);
    expect(h.run.state).toMatchObject({ extracting: false, progress: 100, names: {} });
  });

  it('closing stops the pass: no further page is read and a late reply is ignored', async () => {
    const h = harness(10, (p) => `N${p}`);
    const done = h.run.start();
    await vi.advanceTimersByTimeAsync(3);
    const readSoFar = h.calls.length;
    h.run.cancel();
    await vi.runAllTimersAsync();
    await done;
    expect(h.calls.length).toBe(readSoFar);
    expect(h.run.state).toEqual({ extracting: false, progress: 0, names: {}, pageCount: 0, pdfId: null });
    // A new box afterwards starts a fresh pass that does not mix with the old one.
    h.state.batchRenameRegion = { ...REGION, x: 10 };
    const again = h.run.start();
    await vi.runAllTimersAsync();
    await again;
    expect(h.calls.slice(readSoFar).map((c) => c.pageIdx)).toEqual(Array.from({ length: 10 }, (_, i) => i));
    expect(Object.keys(h.run.readyNames())).toHaveLength(10);
  });

  it.each([
    ['no page', { currentPageId: null }, '[BatchRename] runExtraction skipped - missing data:'],
    ['a page of a PDF not in the project', { currentPageId: 'Z:0' }, '[BatchRename] PDF not found:'],
  ])('%s reads nothing', async (_name, patch, line) => {
    const h = harness(3, () => 'x');
    Object.assign(h.state, patch);
    await h.run.start();
    expect(h.calls).toEqual([]);
    expect(console.log).toHaveBeenCalledWith(line, expect.anything());
  });

  it('editing: a cleared name is skipped, a typed one is ready and applied trimmed', async () => {
    const h = harness(3, (p) => (p === 2 ? '' : `A-10${p}`));
    const done = h.run.start();
    await vi.runAllTimersAsync();
    await done;
    h.run.setName(0, '   ');
    h.run.setName(2, '  New sheet ');
    expect(h.run.state.names).toEqual({ 1: 'A-101', 2: '  New sheet ' });
    expect(h.run.readyNames()).toEqual({ 1: 'A-101', 2: 'New sheet' });
  });
});

describe('starting batch rename from the page list', () => {
  it("switches to the first page of that PDF when another PDF's page is on screen", () => {
    const t = fakeStore();
    const s = () => t.store.getState();
    s().createProject('Job');
    t.store.setState({ currentProject: { ...s().currentProject!, pdfs: [{ id: 'A', pageCount: 2 }, { id: 'B', pageCount: 4 }] as never }, currentPageId: 'A:1' });
    startBatchRename(s, 'B');
    expect(s()).toMatchObject({ currentPageId: 'B:0', isBatchRenameActive: true, batchRenameRegion: null });
    s().setCurrentPageId('B:3');
    startBatchRename(s, 'B');
    expect(s().currentPageId).toBe('B:3');
  });
});
