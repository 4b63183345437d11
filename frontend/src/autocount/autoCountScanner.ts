// The scan of the auto-count panel: one detector request per sample box and page, and only the
// latest request may write (its number and the scan key decide).
import { parsePageId, pageIdOf } from '../project/pageIds';
import type { AutoCountCandidate, Region } from '../tools/types';
import { classifyScore, requestMinScore } from './classify';
import { REQUEST_ZOOM } from './samplePreview';
import { ViewState } from '../ui/ViewState';

export interface ScanState {
  currentPageId: string | null;
  isAutoCountActive: boolean;
  autoCountRegion: Region | null;
  autoCountThreshold: number;
  /** Raised each time a document is opened again: its drawing may have changed. */
  pdfRevisions: Record<string, number>;
}

export interface ScanDeps {
  invoke: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  state(): ScanState;
  setCandidates(candidates: AutoCountCandidate[]): void;
  newId(): string;
  errorToast(message: string): void;
  /** Lines written only while debugging is switched on. */
  debug(message: string, details: Record<string, unknown>): void;
  now(): number;
}

export interface ScanView {
  scanning: boolean;
  message: string;
}

interface DetectorResult {
  center: { x: number; y: number };
  bbox: Region;
  score: number;
}

/**
 * Document, its revision, page and sample box joined by ":"; numbers in their shortest decimal
 * form. With the revision, candidates found on the drawing before it was revised are stale.
 */
export function scanKey(documentId: string, revision: number, pageIndex: number, region: Region): string {
  return [documentId, revision, pageIndex, region.x, region.y, region.width, region.height].map(String).join(':');
}

function keyOf(s: ScanState): string | null {
  const page = s.currentPageId === null ? null : parsePageId(s.currentPageId);
  return page && s.autoCountRegion ? scanKey(page.documentId, s.pdfRevisions[page.documentId] ?? 0, page.pageIndex, s.autoCountRegion) : null;
}

export class AutoCountScanner extends ViewState<ScanView> {
  private latest = 0;
  private lastKey: string | null = null;

  constructor(private readonly deps: ScanDeps) {
    super({ scanning: false, message: '' });
  }

  /** Scans when the panel has a box on a page (of this revision) that was not scanned with it yet. */
  maybeScan(): void {
    const s = this.deps.state();
    const key = keyOf(s);
    // Without a box (a page change, the panel closed) the next box is new, even one of the same numbers.
    if (key === null || !s.isAutoCountActive) this.lastKey = null;
    if (s.isAutoCountActive && key !== null && !this.state.scanning && key !== this.lastKey) void this.scan();
  }

  /** "Rescan": the same box again. */
  rescan(): Promise<void> {
    this.lastKey = null;
    return this.scan();
  }

  /** The panel closes: a reply still out is dropped as stale. */
  close(): void {
    this.latest++;
    this.lastKey = null;
    this.update({ scanning: false, message: '' });
  }

  async scan(): Promise<void> {
    const s = this.deps.state();
    const page = s.currentPageId === null ? null : parsePageId(s.currentPageId);
    const region = s.autoCountRegion;
    const key = keyOf(s);
    if (!page || !region || key === null) return;
    const request = ++this.latest;
    const threshold = s.autoCountThreshold;
    const minScore = requestMinScore(threshold);
    const started = this.deps.now();
    this.deps.debug('[AutoCount] scan:start', { docId: page.documentId, pageIndex: page.pageIndex, region, threshold, minScore, inputZoom: REQUEST_ZOOM });
    this.lastKey = key;
    this.update({ scanning: true, message: 'Rendering and matching current page...' });
    this.deps.setCandidates([]);
    const stale = (what: string) => {
      const current = keyOf(this.deps.state());
      if (request === this.latest && current === key) return false;
      this.deps.debug(what, { expectedKey: key, currentKey: current, elapsedMs: this.deps.now() - started });
      return true;
    };
    try {
      const results = await this.deps.invoke<DetectorResult[]>('detect_count_candidates', {
        id: page.documentId,
        pageIdx: page.pageIndex,
        x: region.x,
        y: region.y,
        width: region.width,
        height: region.height,
        zoom: REQUEST_ZOOM,
        minScore,
      });
      if (stale('[AutoCount] scan:stale_result_dropped')) return;
      const list = Array.isArray(results) ? results : [];
      const pageId = pageIdOf(page.documentId, page.pageIndex);
      this.deps.setCandidates(
        list.map((r) => ({ id: this.deps.newId(), pageId, center: r.center, bbox: r.bbox, score: r.score, status: classifyScore(r.score, threshold) })),
      );
      const n = list.length;
      this.update({ message: `Found ${n} candidate${n === 1 ? '' : 's'}` });
      this.deps.debug('[AutoCount] scan:complete', { count: n, elapsed: `${Math.round(this.deps.now() - started)}ms` });
    } catch (error) {
      if (stale('[AutoCount] scan:stale_error_dropped')) return;
      console.error('[AutoCount] Detection failed:', error);
      this.update({ message: 'Scan failed. Check the backend log for the last AutoCount stage.' });
      this.deps.errorToast('Auto count scan failed');
    } finally {
      if (request === this.latest) this.update({ scanning: false });
    }
  }
}

/** The candidates at a new threshold; those the user placed or toggled keep their status. */
export function reclassify(candidates: readonly AutoCountCandidate[], threshold: number): AutoCountCandidate[] {
  return candidates.map((c) => (c.manual || c.userModified ? c : { ...c, status: classifyScore(c.score, threshold) }));
}
