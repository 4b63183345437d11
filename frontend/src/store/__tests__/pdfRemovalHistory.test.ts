// Removing a PDF has no undo step of its own, so no undo or redo may bring markups back to its
// pages; steps on the other PDFs stay where they were.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { computeEstimateRows } from '../../estimate/estimateRows';
import { markup, p } from '../../markups/__tests__/namedMarkups';
import type { MarkupsByPage } from '../../markups/types';
import { fakeStore } from './fakeStore';

let t: ReturnType<typeof fakeStore>;
let a = '';
let b = '';
const warnings: string[] = [];

beforeEach(async () => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  warnings.length = 0;
  t = fakeStore({
    answers: { open_file: () => 2, get_pdf_outline: () => [], ingest_file: () => new Promise(() => {}) },
    notify: { info() {}, warning: (m) => warnings.push(m), error: (m) => warnings.push(m) },
  });
  state().createProject('Job');
  await state().uploadPdfs([
    { path: '/plans/a.pdf', name: 'a.pdf' },
    { path: '/plans/b.pdf', name: 'b.pdf' },
  ]);
  [a, b] = state().currentProject!.pdfs.map((e) => e.id);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const state = () => t.store.getState();
const markups = () => state().currentProject!.markups;
/** Ids of the markups that are filed on each page, pages without any left out. */
const filed = (all: MarkupsByPage) =>
  Object.fromEntries(
    Object.entries(all)
      .filter(([, list]) => list.length > 0)
      .map(([page, list]) => [page, list.map((m) => m.id)]),
  );
const lastBulkLoad = () => t.calls.filter((c) => c.command === 'markup_bulk_load').at(-1)?.args.markups as MarkupsByPage;
const estimateTotal = () =>
  computeEstimateRows({ project: state().currentProject!, pixelsPerFoot: () => 1, taxPercent: 0 }).reduce((sum, row) => sum + row.grandTotal, 0);

/** A count of one at $100 on the given PDF's first page. */
function addCount(id: string, pdf: string) {
  state().addMarkup(markup(id, 'count', [[p(0, 0)]], { count: 1, unitCost: 100 }, `${pdf}:0`));
}

type Step = 'undo' | 'redo' | 'deleteA' | 'hideA0' | ['add', string, 'a' | 'b'];

describe('history after removing a PDF', () => {
  it.each<[string, Step[], Record<string, string[]>, number, boolean, boolean]>([
    ['an undone count on it stays gone after redo', [['add', 'c', 'a'], 'undo', 'deleteA', 'redo'], {}, 0, false, false],
    ['a count on it cannot be undone or redone any more', [['add', 'c', 'a'], 'deleteA', 'undo', 'redo'], {}, 0, false, false],
    ['undo skips its steps and reaches the other PDF', [['add', 'k', 'b'], ['add', 'c', 'a'], 'deleteA', 'undo'], {}, 0, false, true],
    ['redo skips its steps and brings back the other PDF', [['add', 'k', 'b'], ['add', 'c', 'a'], 'undo', 'undo', 'deleteA', 'redo', 'redo'], { b: ['k'] }, 100, true, false],
    ['steps of the other PDF in between still undo', [['add', 'c', 'a'], ['add', 'k', 'b'], 'undo', 'deleteA', 'redo', 'undo'], {}, 0, false, true],
    ['a hidden page keeps its markups and its steps', [['add', 'c', 'a'], 'undo', 'hideA0', 'redo'], { a: ['c'] }, 100, true, false],
  ])('%s', async (_name, steps, expected, total, canUndo, canRedo) => {
    for (const s of steps) {
      if (Array.isArray(s)) addCount(s[1], s[2] === 'a' ? a : b);
      else if (s === 'deleteA') state().deletePdf(a);
      else if (s === 'hideA0') state().deletePage(a, 0);
      else await state()[s]();
    }
    await vi.advanceTimersByTimeAsync(200);
    const want = Object.fromEntries(Object.entries(expected).map(([pdf, ids]) => [`${pdf === 'a' ? a : b}:0`, ids]));
    expect(filed(markups())).toEqual(want);
    expect(filed(lastBulkLoad() ?? {})).toEqual(want);
    expect(estimateTotal()).toBe(total);
    expect({ canUndo: state().history.canUndo(), canRedo: state().history.canRedo() }).toEqual({ canUndo, canRedo });
    expect(warnings).toEqual([]);
  });

  it('the native store loses the removed PDF’s markups and keeps the others', async () => {
    addCount('c', a);
    addCount('k', b);
    await vi.advanceTimersByTimeAsync(0);
    t.calls.length = 0;
    state().deletePdf(a);
    await vi.advanceTimersByTimeAsync(0);
    // Its extraction, still running, is cancelled as well.
    expect(t.calls.map((c) => c.command)).toEqual(['cancel_ingestion', 'markup_bulk_load']);
    expect(filed(lastBulkLoad())).toEqual({ [`${b}:0`]: ['k'] });
  });

  it('a PDF without markups is removed without a call to the native store', async () => {
    addCount('k', b);
    await vi.advanceTimersByTimeAsync(0);
    t.calls.length = 0;
    state().deletePdf(a);
    await vi.advanceTimersByTimeAsync(0);
    expect(t.calls).toEqual([{ command: 'cancel_ingestion', args: { id: a } }]);
  });
});
