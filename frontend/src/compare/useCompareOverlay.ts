// The loader hook: one CompareOverlay for the page view's canvas, fed from the store.
import { useEffect, useMemo, useState } from 'react';
import { toast } from '../ui/toast';
import type { PageBox } from '../canvas/pageBox';
import type { ViewTilesFrame } from '../canvas/viewTiles';
import { invoke, schemeUrl } from '../shell';
import { appStore } from '../store/appStore';
import type { AppState } from '../store/types';
import { CompareOverlay, type CompareScene } from './CompareOverlay';
import { RecolourPool } from './recolourClient';

const inputsOf = (s: AppState) => ({ compare: s.compare, currentPageId: s.currentPageId, projectId: s.currentProject?.id ?? null });

/** `viewScale` and `requestRender` reach the page canvas. Hand `onSceneChange` to the canvas. */
export function useCompareOverlay(canvas: { viewScale(): number; requestRender(): void }) {
  const [isCompareLoading, setCompareLoading] = useState(false);
  const { overlay, pool } = useMemo(() => {
    const pool = new RecolourPool();
    const overlay = new CompareOverlay({
      fetcher: (url, init) => fetch(url, init),
      url: schemeUrl,
      pageBox: (id, pageIdx) => invoke<PageBox>('get_page_dimensions', { id, pageIdx }),
      recolour: pool.recolour,
      requestRender: () => canvas.requestRender(),
      viewScale: () => canvas.viewScale(),
      onLoadingChange: setCompareLoading,
      onError: (m) => toast.error(m),
      log: console,
    });
    return { overlay, pool };
    // The canvas accessors read refs: one overlay for the view's life.
  }, []);

  useEffect(() => {
    overlay.update(inputsOf(appStore.getState()));
    const unsubscribe = appStore.subscribe((s, prev) => {
      if (s.compare !== prev.compare || s.currentPageId !== prev.currentPageId || s.currentProject?.id !== prev.currentProject?.id) overlay.update(inputsOf(s));
    });
    return () => {
      unsubscribe();
      overlay.dispose();
      pool.dispose();
    };
  }, [overlay, pool]);

  return {
    isCompareLoading,
    onSceneChange: (scene: CompareScene | null) => overlay.setScene(scene),
    /** True while the compare pages load (for tests, which poll it). */
    loadingNow: () => overlay.isCompareLoading,
    /** After a zoom: the markers keep their screen size. */
    viewChanged: () => overlay.viewChanged(),
    /** Every frame drawn: the sharper tiles the view needs. */
    onFrame: (frame: ViewTilesFrame) => overlay.onFrame(frame),
  };
}
