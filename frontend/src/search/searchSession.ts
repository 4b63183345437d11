// What the search field does, without React: the debounce, both native searches of the page on
// screen, only the latest search's replies applied, stepping through the hits (on to the next
// page of the PDF with hits at either end) and going to an index match.
import type { HitQuad } from '../drawing/searchHighlights';
import type { PageId } from '../markups/types';
import { pageIdOf, parsePageId } from '../project/pageIds';
import type { Project } from '../project/types';
import { ViewState } from '../ui/ViewState';

export const SEARCH_DEBOUNCE_MS = 400;

export interface SmartSearchMatch {
  snippet: string;
  page_index: number;
  char_offset: number;
}

export interface PageResult {
  page_idx: number;
  hits: HitQuad[];
}

export interface SearchView {
  query: string;
  /** At most one entry: the searched page when it has hits. */
  pageResults: PageResult[];
  matches: SmartSearchMatch[];
  currentIndex: number;
  total: number;
  busy: boolean;
}

export interface SearchDeps {
  invoke: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  context(): { project: Project | null; pageId: PageId | null };
  setCurrentPageId(pageId: PageId): void;
  setHighlights(hits: HitQuad[]): void;
  clearHighlights(): void;
  /** Brings one hit into view (stepping); the store's highlights frame all hits by themselves. */
  frameHit(hit: HitQuad): void;
  toast(message: string): void;
}

const EMPTY: Omit<SearchView, 'query'> = { pageResults: [], matches: [], currentIndex: 0, total: 0, busy: false };

function asHits(value: unknown): HitQuad[] {
  return Array.isArray(value) ? (value as HitQuad[]) : [];
}

function asMatches(value: unknown): SmartSearchMatch[] {
  const matches = (value as { matches?: unknown } | null)?.matches;
  return Array.isArray(matches) ? (matches as SmartSearchMatch[]) : [];
}

export class SearchSession extends ViewState<SearchView> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Raised by every search, close and clear: a reply of an older value is dropped. */
  private generation = 0;
  /** The page and query the results belong to: a page change the panel made itself needs no new search. */
  private resultsFor: string | null = null;

  constructor(private readonly deps: SearchDeps) {
    super({ query: '', ...EMPTY });
  }

  /** The field's text changed. */
  setQuery(query: string): void {
    this.update({ query });
    this.schedule();
  }

  /** The project or the current page changed while the field is open. */
  contextChanged(): void {
    const { pageId } = this.deps.context();
    if (this.resultsFor !== null && this.resultsFor === `${pageId}\n${this.state.query.trim()}`) return;
    // The results and highlights on screen belong to the page that was left.
    if (this.resultsFor !== null || this.state.busy) this.clearResults();
    this.schedule();
  }

  /** Enter in the field: steps back with Shift, else forward when there is something to step through, else searches now. */
  enter(shift: boolean): void {
    if (shift) return void this.previous();
    if (this.state.total > 0 && (this.state.pageResults.length > 0 || this.state.matches.length > 0)) return void this.next();
    // Searched here already and nothing on this page: on to the next page that has the word.
    if (this.searchedHere() && !this.state.busy) return void this.next();
    this.cancelTimer();
    void this.run();
  }

  /** Runs the search of the current page at once. */
  async run(): Promise<void> {
    this.cancelTimer();
    const query = this.state.query.trim();
    const { project, pageId } = this.deps.context();
    if (!query || !project || project.pdfs.length === 0 || !pageId) return this.clearResults();
    const page = parsePageId(pageId);
    if (!page) return;
    await this.searchPage(page.documentId, page.pageIndex, query, 'first');
  }

  next(): Promise<void> {
    return this.step(1);
  }

  previous(): Promise<void> {
    return this.step(-1);
  }

  /** A listed index match: its page becomes current and its hits the highlights. */
  async goToMatch(match: SmartSearchMatch): Promise<void> {
    const { pageId } = this.deps.context();
    const page = pageId === null ? null : parsePageId(pageId);
    if (!page) return;
    const target = pageIdOf(page.documentId, match.page_index);
    console.log('[SearchPanel] Smart Navigation to page:', target, match.char_offset);
    const query = this.state.query.trim();
    const generation = ++this.generation;
    this.resultsFor = `${target}\n${query}`;
    if (target !== pageId) {
      // The highlights on screen belong to the page being left.
      this.deps.clearHighlights();
      this.deps.setCurrentPageId(target);
    }
    try {
      const hits = asHits(await this.deps.invoke('search_page', { id: page.documentId, pageIdx: match.page_index, query }));
      if (generation !== this.generation) return;
      this.update({ pageResults: hits.length ? [{ page_idx: match.page_index, hits }] : [], total: hits.length, currentIndex: 0 });
      if (hits.length) this.deps.setHighlights(hits);
      else {
        this.deps.toast(`Navigated to page ${match.page_index + 1}`);
        this.deps.clearHighlights();
      }
    } catch (e) {
      if (generation === this.generation) console.error('Smart navigation failed', e);
    }
  }

  /** "Close (Esc)", Escape or the top bar's flag: everything emptied, the highlights cleared. */
  close(): void {
    this.cancelTimer();
    this.generation++;
    this.resultsFor = null;
    this.update({ query: '', ...EMPTY });
    this.deps.clearHighlights();
  }

  dispose(): void {
    this.cancelTimer();
    this.generation++;
    this.dropListeners();
  }

  /** The results on screen are those of the current page and query. */
  private searchedHere(): boolean {
    const query = this.state.query.trim();
    return query !== '' && this.resultsFor === `${this.deps.context().pageId}\n${query}`;
  }

  private resultsOfEarlierQuery(): boolean {
    return this.resultsFor !== null && this.resultsFor.slice(this.resultsFor.indexOf('\n') + 1) !== this.state.query.trim();
  }

  private schedule(): void {
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.state.query.trim()) void this.run();
      else this.clearResults();
    }, SEARCH_DEBOUNCE_MS);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private clearResults(): void {
    this.generation++;
    this.resultsFor = null;
    this.update({ ...EMPTY });
    this.deps.clearHighlights();
  }

  /** Both searches of one page; applies them unless a newer search started meanwhile. */
  private async searchPage(documentId: string, pageIndex: number, query: string, at: 'first' | 'last', known?: HitQuad[]): Promise<void> {
    const generation = ++this.generation;
    this.update({ busy: true });
    try {
      const [index, hits] = await Promise.all([
        this.deps.invoke('search_index', { docId: documentId, pageIdx: pageIndex, query }).catch(() => null),
        known ? Promise.resolve(known) : this.deps.invoke('search_page', { id: documentId, pageIdx: pageIndex, query }).then(asHits, () => []),
      ]);
      if (generation !== this.generation) return;
      const matches = asMatches(index);
      this.resultsFor = `${pageIdOf(documentId, pageIndex)}\n${query}`;
      this.update({
        matches,
        pageResults: hits.length ? [{ page_idx: pageIndex, hits }] : [],
        total: hits.length,
        currentIndex: at === 'last' && hits.length ? hits.length - 1 : 0,
      });
      if (hits.length) this.deps.setHighlights(hits);
      else this.deps.clearHighlights();
      if (at === 'last' && hits.length) this.deps.frameHit(hits[hits.length - 1]);
    } catch (e) {
      if (generation !== this.generation) return;
      console.error('Search failed:', e);
      this.resultsFor = null;
      this.update({ ...EMPTY });
      this.deps.clearHighlights();
    } finally {
      if (generation === this.generation) this.update({ busy: false });
    }
  }

  /**
   * One hit forward or back on the page; past either end, the nearest page of the same PDF in
   * that direction with hits (wrapping round), or this page's other end when no other page has any.
   */
  private async step(direction: 1 | -1): Promise<void> {
    // Typed over before the pause ran its search: the hits on screen are of the old text.
    if (this.resultsOfEarlierQuery()) return this.run();
    const { total, currentIndex, pageResults } = this.state;
    if (total === 0 && !this.searchedHere()) return;
    const next = currentIndex + direction;
    const hits = pageResults[0]?.hits ?? [];
    if (total > 0 && next >= 0 && next < total) {
      this.update({ currentIndex: next });
      if (hits[next]) this.deps.frameHit(hits[next]);
      return;
    }
    const found = await this.findOtherPage(direction);
    if (found === 'stale') return;
    if (found) {
      const target = pageIdOf(found.documentId, found.pageIndex);
      this.resultsFor = `${target}\n${this.state.query.trim()}`;
      // The page's hits are known: they are the highlights from the moment it is current. Set
      // after the page change, so that the canvas brings them into view once that page is shown
      // rather than framing them on the page being left.
      this.deps.setCurrentPageId(target);
      this.deps.setHighlights(found.hits);
      return this.searchPage(found.documentId, found.pageIndex, this.state.query.trim(), direction === 1 ? 'first' : 'last', found.hits);
    }
    if (total === 0) return;
    const wrapped = (next + total) % total;
    this.update({ currentIndex: wrapped });
    if (hits[wrapped]) this.deps.frameHit(hits[wrapped]);
  }

  private async findOtherPage(direction: 1 | -1): Promise<{ documentId: string; pageIndex: number; hits: HitQuad[] } | null | 'stale'> {
    const { project, pageId } = this.deps.context();
    const page = pageId === null ? null : parsePageId(pageId);
    const pdf = page && project?.pdfs.find((p) => p.id === page.documentId);
    if (!page || !pdf) return null;
    const query = this.state.query.trim();
    const hidden = new Set(pdf.deletedPageIndices ?? []);
    const generation = ++this.generation;
    this.update({ busy: true });
    try {
      for (let k = 1; k < pdf.pageCount; k++) {
        const index = (((page.pageIndex + direction * k) % pdf.pageCount) + pdf.pageCount) % pdf.pageCount;
        if (hidden.has(index)) continue;
        const hits = asHits(await this.deps.invoke('search_page', { id: pdf.id, pageIdx: index, query }).catch(() => []));
        if (generation !== this.generation) return 'stale';
        if (hits.length) return { documentId: pdf.id, pageIndex: index, hits };
      }
      return null;
    } finally {
      if (generation === this.generation) this.update({ busy: false });
    }
  }
}
