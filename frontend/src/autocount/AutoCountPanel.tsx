// The floating auto-count panel beside the canvas: the sample box prompt, then the review of
// the detector's candidates and "Apply".
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { toast } from '../ui/toast';
import type { PageBox } from '../canvas/pageBox';
import { newUuid } from '../project/ids';
import { parsePageId } from '../project/pageIds';
import { invoke, schemeUrl } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { FloatingPrompt } from '../ui/FloatingPrompt';
import { Icon } from '../ui/icons';
import { planApply } from './applyAutoCount';
import { AutoCountScanner, reclassify } from './autoCountScanner';
import { STATUS_LABELS, THRESHOLD_RANGE } from './classify';
import { debugLog } from './debugLog';
import { previewRoute, previewSize, previewTile } from './samplePreview';
import './autocount.css';

function createScanner(): AutoCountScanner {
  return new AutoCountScanner({
    invoke,
    state: () => appStore.getState(),
    setCandidates: (c) => appStore.getState().setAutoCountCandidates(c),
    newId: newUuid,
    errorToast: (m) => toast.error(m),
    debug: debugLog,
    now: () => performance.now(),
  });
}

/** The revision of the document the page belongs to (raised each time it is opened again). */
function useRevision(pageId: string | null): number {
  const documentId = pageId === null ? null : parsePageId(pageId)?.documentId;
  return useAppStore((s) => (documentId ? (s.pdfRevisions[documentId] ?? 0) : 0));
}

/**
 * The page box of the current page while the panel is open; null while loading or after a
 * failure. Asked again for a new revision of the document (its page may have another size),
 * keeping the box before meanwhile so that the sample is not blanked by a reload.
 */
function usePageBox(active: boolean, pageId: string | null, revision: number): { box: PageBox | null; loading: boolean } {
  const [state, setState] = useState<{ for: string | null; box: PageBox | null; loading: boolean }>({ for: null, box: null, loading: false });
  useEffect(() => {
    const page = pageId === null ? null : parsePageId(pageId);
    if (!active || !page) return setState({ for: null, box: null, loading: false });
    let current = true;
    setState((was) => (was.for === pageId && was.box ? was : { for: pageId, box: null, loading: true }));
    invoke<PageBox>('get_page_dimensions', { id: page.documentId, pageIdx: page.pageIndex }).then(
      (box) => current && setState({ for: pageId, box, loading: false }),
      () => current && setState({ for: pageId, box: null, loading: false }),
    );
    return () => {
      current = false;
    };
  }, [active, pageId, revision]);
  return state.for === pageId ? state : { box: null, loading: false };
}

function SamplePreview({ pageId, box, loading, revision }: { pageId: string; box: PageBox | null; loading: boolean; revision: number }) {
  const region = useAppStore((s) => s.autoCountRegion);
  const [loaded, setLoaded] = useState<string | null>(null);
  const page = parsePageId(pageId);
  if (loading) {
    return (
      <div className="kv-ac-sample">
        <span className="kv-ac-spinner" /> Loading sample
      </div>
    );
  }
  if (!box || !region || !page) return <div className="kv-ac-sample">Preview unavailable</div>;
  const tile = previewTile(region, box);
  const url = schemeUrl(previewRoute(page.documentId, page.pageIndex, tile, revision));
  const size = previewSize(tile);
  return (
    <div className="kv-ac-sample">
      <img
        src={url}
        alt="Sample"
        width={size.width}
        height={size.height}
        onLoad={() => setLoaded(url)}
        onError={() => debugLog('[AutoCount] sample preview failed', { url })}
      />
      {loaded !== url && <span className="kv-ac-spinner kv-ac-over" />}
    </div>
  );
}

export function AutoCountPanel() {
  const active = useAppStore((s) => s.isAutoCountActive);
  const region = useAppStore((s) => s.autoCountRegion);
  const pageId = useAppStore((s) => s.currentPageId);
  const candidates = useAppStore((s) => s.autoCountCandidates);
  const threshold = useAppStore((s) => s.autoCountThreshold);
  const scanner = useMemo(createScanner, []);
  const scan = useSyncExternalStore(scanner.subscribe, () => scanner.state);
  const revision = useRevision(pageId);
  const pageBox = usePageBox(active, pageId, revision);

  // A new box (or a box on a page not scanned with it, or a plan revised) starts a scan by itself:
  // candidates of the drawing before are cleared, so "Apply" places none of them.
  useEffect(() => {
    // Ended from elsewhere (another tool, batch rename): a reply still out is dropped.
    if (!active) return scanner.close();
    scanner.maybeScan();
    const stopStore = appStore.subscribe((s, prev) => {
      if (s.autoCountRegion !== prev.autoCountRegion || s.currentPageId !== prev.currentPageId || s.isAutoCountActive !== prev.isAutoCountActive || s.pdfRevisions !== prev.pdfRevisions)
        scanner.maybeScan();
    });
    const stopScanner = scanner.subscribe(() => scanner.maybeScan());
    return () => {
      stopStore();
      stopScanner();
    };
  }, [active, scanner]);

  useEffect(() => () => scanner.close(), [scanner]);

  if (!active) return null;
  const close = () => {
    scanner.close();
    appStore.getState().clearAutoCount();
  };

  if (!region) {
    return <FloatingPrompt title="Select Auto Count Sample" note="Draw a tight box around one symbol on this page" onCancel={close} testId="auto-count-prompt" />;
  }

  const shown = pageId === null ? candidates : candidates.filter((c) => c.pageId === pageId);
  const accepted = shown.filter((c) => c.status === 'accepted').length;
  const low = shown.filter((c) => c.status === 'low').length;
  const apply = () => {
    const s = appStore.getState();
    const outcome = planApply({
      hasProject: s.currentProject !== null,
      currentPageId: s.currentPageId,
      candidates: s.autoCountCandidates,
      targetMarkupId: s.autoCountTargetMarkupId,
      pageMarkups: (s.currentPageId && s.currentProject?.markups[s.currentPageId]) || [],
      countDefaults: s.toolDefaults.count,
      newId: newUuid,
    });
    if (outcome.kind === 'refused') return void toast(outcome.toast);
    if (outcome.kind === 'extend') {
      s.updateMarkup(outcome.id, { paths: outcome.paths, properties: outcome.properties });
      s.setSelectedMarkupIds([outcome.id]);
    } else {
      s.addMarkup(outcome.markup);
      s.setSelectedMarkupIds([outcome.markup.id]);
    }
    toast.success(outcome.toast);
    close();
  };
  const setThreshold = (t: number) => {
    const s = appStore.getState();
    s.setAutoCountThreshold(t);
    s.setAutoCountCandidates(reclassify(s.autoCountCandidates, t));
  };
  const toggle = (id: string, status: string) =>
    appStore.getState().updateAutoCountCandidate(id, { status: status === 'accepted' ? 'rejected' : 'accepted', userModified: true });

  return (
    <section className="kv-ac-panel" data-testid="auto-count-panel" aria-label="Auto Count Review">
      <header className="kv-ac-head">
        <div>
          <div className="kv-ac-title">Auto Count Review</div>
          <div className="kv-ac-note">Review current-page matches before recording them as count points.</div>
        </div>
        <button type="button" className="kv-tool-button" aria-label="Close" onClick={close}>
          <Icon name="close" size={14} />
        </button>
      </header>
      <div className="kv-ac-body">
        <div className="kv-ac-left">
          <div className="kv-ac-label">Sample</div>
          {pageId && <SamplePreview pageId={pageId} box={pageBox.box} loading={pageBox.loading} revision={revision} />}
          <label className="kv-ac-label" htmlFor="kv-ac-threshold">
            Threshold <span>{Math.round(threshold * 100)}%</span>
          </label>
          <input
            id="kv-ac-threshold"
            type="range"
            min={THRESHOLD_RANGE.min}
            max={THRESHOLD_RANGE.max}
            step={THRESHOLD_RANGE.step}
            value={threshold}
            disabled={scan.scanning}
            onChange={(e) => setThreshold(Number(e.target.value))}
          />
          <div className="kv-ac-counters">
            <span data-testid="auto-count-accept">Accept {accepted}</span>
            <span data-testid="auto-count-review">Review {low}</span>
            <span data-testid="auto-count-reject">Reject {shown.length - accepted - low}</span>
          </div>
          <Button disabled={scan.scanning} onClick={() => void scanner.rescan()}>
            Rescan
          </Button>
        </div>
        <div className="kv-ac-right">
          <div className="kv-ac-note">Click canvas boxes to toggle accepted/rejected. Use row controls for the same review step.</div>
          {scan.scanning ? (
            <div className="kv-ac-status" role="status">
              <span className="kv-ac-spinner" /> {scan.message || 'Scanning page'}
            </div>
          ) : (
            scan.message && <div className="kv-ac-status">{scan.message}</div>
          )}
          {!scan.scanning && shown.length === 0 && scan.message.startsWith('Found') && (
            <div className="kv-ac-note">No matches found. Try a tighter sample or lower the threshold.</div>
          )}
          <ol className="kv-ac-list" data-testid="auto-count-list">
            {shown.map((c, i) => (
              <li key={c.id} data-status={c.status}>
                <span>#{i + 1}</span>
                <span className={`kv-ac-mark kv-ac-${c.status}`} title={STATUS_LABELS[c.status]} />
                <span>{Math.round(c.score * 100)}%</span>
                <span>{c.manual ? 'Manual add' : STATUS_LABELS[c.status]}</span>
                <button type="button" className="kv-button kv-button-ghost" onClick={() => toggle(c.id, c.status)}>
                  {c.status === 'accepted' ? 'Reject' : 'Accept'}
                </button>
              </li>
            ))}
          </ol>
        </div>
      </div>
      <footer className="kv-ac-foot">
        <div className="kv-ac-note">
          Accepted matches become normal count points on this page. Low-confidence matches stay visible for review until accepted.
        </div>
        <Button onClick={close}>Cancel</Button>
        <Button variant="primary" disabled={scan.scanning || accepted === 0} onClick={apply}>
          Apply {accepted} Counts
        </Button>
      </footer>
    </section>
  );
}
