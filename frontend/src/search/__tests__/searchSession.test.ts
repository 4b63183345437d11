import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HitQuad } from '../../drawing/searchHighlights';
import type { Project } from '../../project/types';
import { SEARCH_DEBOUNCE_MS, SearchSession } from '../searchSession';
import { snippetParts } from '../snippetParts';

const hit = (x: number): HitQuad => ({ ul: [x, 0], ur: [x + 10, 0], lr: [x + 10, 5], ll: [x, 5] });

interface Pending {
  command: string;
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

function project(pdfs: PdfSpec[]): Project {
  return { id: 'p', name: 'Job', pdfs: pdfs.map((p) => ({ id: p.id, name: `${p.id}.pdf`, pageCount: p.pageCount, deletedPageIndices: p.deleted })) } as unknown as Project;
}

/** A session whose native calls wait until the test answers them. */
type PdfSpec = { id: string; pageCount: number; deleted?: number[] };

function harness(pdfs: PdfSpec[] = [{ id: 'A', pageCount: 3 }, { id: 'B', pageCount: 5 }], pageId = 'B:2') {
  const pending: Pending[] = [];
  const ctx = { project: project(pdfs) as Project | null, pageId: pageId as string | null };
  const highlights: HitQuad[][] = [];
  /** The current page at each setting of the highlights. */
  const highlightedOn: (string | null)[] = [];
  const framed: HitQuad[] = [];
  const toasts: string[] = [];
  const session = new SearchSession({
    invoke: ((command: string, args: Record<string, unknown>) =>
      new Promise((resolve, reject) => pending.push({ command, args, resolve, reject }))) as never,
    context: () => ctx,
    setCurrentPageId: (id) => {
      ctx.pageId = id;
      session.contextChanged();
    },
    setHighlights: (hits) => {
      highlights.push(hits);
      highlightedOn.push(ctx.pageId);
    },
    clearHighlights: () => highlights.push([]),
    frameHit: (h) => framed.push(h),
    toast: (m) => toasts.push(m),
  });
  /** Answers every waiting call of that command, oldest first. */
  const answer = async (command: string, value: (args: Record<string, unknown>) => unknown) => {
    for (const p of pending.filter((q) => q.command === command)) {
      pending.splice(pending.indexOf(p), 1);
      p.resolve(value(p.args));
    }
    await vi.advanceTimersByTimeAsync(0);
  };
  return { session, pending, ctx, highlights, highlightedOn, framed, toasts, answer };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the search debounce', () => {
  it.each([
    { name: 'one word: nothing until 400 ms after the last key', keys: [['beam', 0]], silentAt: 399, sentAt: 400, query: 'beam' },
    { name: 'typing more within 400 ms restarts the wait', keys: [['be', 0], ['bea', 300], ['beam', 300]], silentAt: 399, sentAt: 400, query: 'beam' },
    { name: 'the query is trimmed', keys: [['  beam  ', 0]], silentAt: 399, sentAt: 400, query: 'beam' },
  ])('$name', async ({ keys, silentAt, sentAt, query }) => {
    const h = harness();
    for (const [text, after] of keys as [string, number][]) {
      await vi.advanceTimersByTimeAsync(after);
      h.session.setQuery(text);
    }
    await vi.advanceTimersByTimeAsync(silentAt);
    expect(h.pending).toEqual([]);
    await vi.advanceTimersByTimeAsync(sentAt - silentAt);
    expect(h.pending.map((p) => [p.command, p.args])).toEqual([
      ['search_index', { docId: 'B', pageIdx: 2, query }],
      ['search_page', { id: 'B', pageIdx: 2, query }],
    ]);
    expect(h.session.state.busy).toBe(true);
  });

  it.each([
    ['a query of blanks', '   ', { project: project([{ id: 'B', pageCount: 5 }]), pageId: 'B:2' }],
    ['no project', 'beam', { project: null, pageId: 'B:2' }],
    ['a project without PDFs', 'beam', { project: project([]), pageId: 'B:2' }],
    ['no current page', 'beam', { project: project([{ id: 'B', pageCount: 5 }]), pageId: null }],
  ])('%s sends nothing and clears the highlights', async (_name, query, ctx) => {
    const h = harness();
    Object.assign(h.ctx, ctx);
    h.session.setQuery(query as string);
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    h.session.enter(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pending).toEqual([]);
    expect(h.highlights.at(-1)).toEqual([]);
    expect(h.session.state).toMatchObject({ total: 0, matches: [], pageResults: [], busy: false });
  });

  it('a page change while the field holds a query searches the new page after 400 ms', async () => {
    const h = harness();
    h.session.setQuery('beam');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await h.answer('search_page', () => [hit(1)]);
    h.ctx.pageId = 'B:4';
    h.session.contextChanged();
    expect(h.highlights.at(-1)).toEqual([]);
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS - 1);
    expect(h.pending).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.pending.map((p) => p.args.pageIdx)).toEqual([4, 4]);
  });
});

/** "bea" searched, then "beam" before the first one's replies came: both sets of calls still out. */
async function twoSearches() {
  const h = harness();
  h.session.setQuery('bea');
  await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
  const older = h.pending.splice(0);
  h.session.setQuery('beam');
  await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
  const newer = h.pending.splice(0);
  return { h, older, newer };
}

describe('replies', () => {
  it('fill the matches, the page results, the count and the highlights; failures count as none', async () => {
    const table = [
      { index: () => ({ doc_id: 'B', matches: [{ snippet: 'a beam', page_index: 2, char_offset: 2 }] }), page: () => [hit(1), hit(2)], total: 2, matches: 1 },
      { index: () => Promise.reject(new Error('no index')), page: () => [hit(1)], total: 1, matches: 0 },
      { index: () => ({ doc_id: 'B', matches: [{ snippet: 'x', page_index: 2, char_offset: 0 }] }), page: () => Promise.reject(new Error('gone')), total: 0, matches: 1 },
    ];
    for (const row of table) {
      const h = harness();
      h.session.setQuery('beam');
      await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
      for (const p of h.pending.splice(0)) Promise.resolve((p.command === 'search_index' ? row.index : row.page)()).then(p.resolve, p.reject);
      await vi.advanceTimersByTimeAsync(0);
      expect(h.session.state).toMatchObject({ total: row.total, currentIndex: 0, busy: false });
      expect(h.session.state.matches).toHaveLength(row.matches);
      expect(h.session.state.pageResults).toEqual(row.total ? [{ page_idx: 2, hits: expect.any(Array) }] : []);
      expect(h.highlights.at(-1)).toHaveLength(row.total);
    }
  });

  it('only the latest search is applied, whatever order the replies come in', async () => {
    const { h, older, newer } = await twoSearches();
    newer[0].resolve({ doc_id: 'B', matches: [] });
    newer[1].resolve([hit(5)]);
    await vi.advanceTimersByTimeAsync(0);
    older[0].resolve({ doc_id: 'B', matches: [{ snippet: 'bea', page_index: 2, char_offset: 0 }] });
    older[1].resolve([hit(1), hit(2), hit(3)]);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.session.state).toMatchObject({ total: 1, matches: [], busy: false });
    expect(h.highlights).toEqual([[hit(5)]]);
  });

  it('an older search that is still out neither ends the newer one nor clears its busy flag', async () => {
    const { h, older } = await twoSearches();
    older[0].resolve(null);
    older[1].resolve([hit(1)]);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.session.state.busy).toBe(true);
    expect(h.highlights).toEqual([]);
  });

  it('closing drops the replies still out and empties everything', async () => {
    const h = harness();
    h.session.setQuery('beam');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    h.session.close();
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [{ snippet: 'beam', page_index: 2, char_offset: 0 }] }));
    await h.answer('search_page', () => [hit(1)]);
    expect(h.session.state).toMatchObject({ query: '', total: 0, matches: [], pageResults: [] });
    expect(h.highlights).toEqual([[]]);
  });
});

describe('stepping', () => {
  async function withHits(count: number, pdfs: PdfSpec[] = [{ id: 'B', pageCount: 1 }], pageId = 'B:0') {
    const h = harness(pdfs, pageId);
    h.session.setQuery('beam');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await h.answer('search_page', () => Array.from({ length: count }, (_, i) => hit(i * 100)));
    return h;
  }
  const counter = (h: ReturnType<typeof harness>) => `${h.session.state.currentIndex + 1} / ${h.session.state.total}`;

  it('wraps on a page that alone has hits: 5 / 5 then 1 / 5, and back to 5 / 5', async () => {
    const h = await withHits(5);
    for (let i = 0; i < 4; i++) await h.session.next();
    expect(counter(h)).toBe('5 / 5');
    await h.session.next();
    expect(counter(h)).toBe('1 / 5');
    await h.session.previous();
    expect(counter(h)).toBe('5 / 5');
    expect(h.framed.at(-1)).toEqual(hit(400));
  });

  it('Enter steps forward, Shift+Enter back; with no hits Enter searches at once', async () => {
    const h = await withHits(3);
    h.session.enter(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(counter(h)).toBe('2 / 3');
    h.session.enter(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(counter(h)).toBe('1 / 3');
    const empty = harness();
    empty.session.setQuery('beam');
    empty.session.enter(false);
    expect(empty.pending.map((p) => p.command)).toEqual(['search_index', 'search_page']);
  });

  it('past the last hit goes on to the next page of the PDF with hits, skipping deleted pages', async () => {
    const h = await withHits(2, [{ id: 'B', pageCount: 6, deleted: [2] }], 'B:0');
    await h.session.next();
    const stepping = h.session.next();
    await vi.advanceTimersByTimeAsync(0);
    // Page 1 has none, page 2 is deleted, page 3 has two.
    expect(h.pending.map((p) => [p.command, p.args.pageIdx])).toEqual([['search_page', 1]]);
    await h.answer('search_page', () => []);
    expect(h.pending.map((p) => [p.command, p.args.pageIdx])).toEqual([['search_page', 3]]);
    await h.answer('search_page', () => [hit(7), hit(8)]);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await stepping;
    expect(h.ctx.pageId).toBe('B:3');
    expect(counter(h)).toBe('1 / 2');
    expect(h.highlights.at(-1)).toEqual([hit(7), hit(8)]);
    // Set only once page 3 is current: the canvas frames highlights on the page they are set on.
    expect(h.highlightedOn.slice(1)).toEqual(['B:3', 'B:3']);
    // The page change the panel made itself starts no second search.
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    expect(h.pending).toEqual([]);
  });

  it('before the first hit goes back to the previous page with hits, at its last hit', async () => {
    const h = await withHits(2, [{ id: 'B', pageCount: 3 }], 'B:0');
    const stepping = h.session.previous();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pending.map((p) => p.args.pageIdx)).toEqual([2]);
    await h.answer('search_page', () => [hit(1), hit(2), hit(3)]);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await stepping;
    expect(h.ctx.pageId).toBe('B:2');
    expect(counter(h)).toBe('3 / 3');
    expect(h.framed.at(-1)).toEqual(hit(3));
  });
  it('from a page without hits, Enter after the search goes on to the next page that has some', async () => {
    const h = harness([{ id: 'B', pageCount: 4 }], 'B:0');
    h.session.setQuery('beam');
    h.session.enter(false);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await h.answer('search_page', () => []);
    expect(h.session.state).toMatchObject({ total: 0, busy: false });
    h.session.enter(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pending.map((p) => [p.command, p.args.pageIdx])).toEqual([['search_page', 1]]);
    await h.answer('search_page', () => [hit(4)]);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    expect(h.ctx.pageId).toBe('B:1');
    expect(h.session.state).toMatchObject({ total: 1, currentIndex: 0 });
  });

  // A new word typed and Enter (or a step button) pressed before the pause has run its search: the
  // hits on screen are the old word's. Stepping them would show the old word's counter and
  // highlights under the new one, or, from the old word's last hit, leave the page for the next one
  // with the new word and pass over this page's own hits.
  it.each([
    { name: 'Enter', step: (s: SearchSession) => s.enter(false), at: 0 },
    { name: 'Enter at the last hit', step: (s: SearchSession) => s.enter(false), at: 1 },
    { name: 'Shift+Enter', step: (s: SearchSession) => s.enter(true), at: 0 },
    { name: 'Next match', step: (s: SearchSession) => void s.next(), at: 1 },
    { name: 'Previous match', step: (s: SearchSession) => void s.previous(), at: 0 },
  ])('$name after a new word is typed searches the new word on this page at once', async ({ step, at }) => {
    const h = await withHits(2, [{ id: 'B', pageCount: 4 }], 'B:0');
    for (let i = 0; i < at; i++) await h.session.next();
    h.session.setQuery('column');
    step(h.session);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pending.map((p) => [p.command, p.args.pageIdx, p.args.query])).toEqual([
      ['search_index', 0, 'column'],
      ['search_page', 0, 'column'],
    ]);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [] }));
    await h.answer('search_page', () => [hit(50)]);
    expect(h.ctx.pageId).toBe('B:0');
    expect(counter(h)).toBe('1 / 1');
    expect(h.highlights.at(-1)).toEqual([hit(50)]);
    // The pause's own search finds the same results on screen and sends nothing more.
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    expect(h.pending).toEqual([]);
  });
});

describe('going to an index match', () => {
  it('makes the match page of the same PDF current and highlights its hits', async () => {
    const h = harness();
    h.session.setQuery('beam');
    await vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS);
    await h.answer('search_index', () => ({ doc_id: 'B', matches: [{ snippet: 'beam', page_index: 4, char_offset: 9 }] }));
    await h.answer('search_page', () => []);
    const going = h.session.goToMatch(h.session.state.matches[0]);
    expect(h.ctx.pageId).toBe('B:4');
    expect(h.pending.map((p) => [p.command, p.args])).toEqual([['search_page', { id: 'B', pageIdx: 4, query: 'beam' }]]);
    await h.answer('search_page', () => [hit(3)]);
    await going;
    expect(h.highlights.at(-1)).toEqual([hit(3)]);
    expect(h.session.state.total).toBe(1);
  });

  it('without hits there tells the page it went to and clears the highlights', async () => {
    const h = harness();
    h.session.setQuery('beam');
    const going = h.session.goToMatch({ snippet: 'beam', page_index: 0, char_offset: 0 });
    await h.answer('search_page', () => []);
    await going;
    expect(h.toasts).toEqual(['Navigated to page 1']);
    expect(h.highlights.at(-1)).toEqual([]);
  });
});

describe('snippet emphasis', () => {
  const shown = (snippet: string, query: string) => snippetParts(snippet, query).map((p) => (p.match ? `[${p.text}]` : p.text)).join('');
  it.each([
    ['steel BEAM and beam', 'beam', 'steel [BEAM] and [beam]'],
    ['<b>bold</b> text', '<b>', '[<b>]bold</b> text'],
    ['call (555) or (556)', '(', 'call [(]555) or [(]556)'],
    ['a*b and a*b', '*', 'a[*]b and a[*]b'],
    ['a.b axb', '.', 'a[.]b axb'],
    ['nothing here', 'beam', 'nothing here'],
    ['aaaa', 'aa', '[aa][aa]'],
  ])('%j with %j', (snippet, query, expected) => {
    expect(shown(snippet, query)).toBe(expected);
    expect(snippetParts(snippet, query).map((p) => p.text).join('')).toBe(snippet);
  });
});
