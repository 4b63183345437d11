import { useEffect } from 'react';
import { toast } from '../ui/toast';
import { forgetPageBox } from '../canvas/firstPageBox';
import { appStore } from '../store/appStore';
import { invoke, listen, markReady } from '../shell';
import { useAfterFirstPaint } from '../ui/afterNextPaint';

/** Handles a changed PDF on disk: drops the native page cache and tells the user. */
export async function onPdfFileChanged(id: unknown): Promise<void> {
  console.log('[HotReload] PDF file changed for document: ', id);
  if (typeof id === 'string') {
    forgetPageBox(id); // its first page may have another size now
    appStore.getState().raisePdfRevision(id);
    void appStore.getState().refreshIngestion(id); // search and page names must read the new drawing
  }
  try {
    await invoke('invalidate_pdf_cache', { id });
    console.log('[HotReload] Cache invalidated');
  } catch (error) {
    console.warn('[HotReload] Failed to invalidate cache:', error);
  }
  toast.info('PDF file updated', { description: 'Refreshing document cache...', duration: 2000 });
}

/**
 * Listens for "pdf-file-changed", then tells the native side this page is ready for its queued
 * events (the layout's listeners are in place by now: children's effects run first), once the
 * first frame is on screen too: the native side's ready mark is the first frame painted.
 */
export function usePdfFileChanged(): void {
  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let live = true;
    listen<unknown>('pdf-file-changed', (e) => void onPdfFileChanged(e.payload))
      .then((u) => (live ? (unlisten = u) : u()))
      .catch((e) => console.warn('[HotReload] Failed to setup event listener:', e));
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
  useAfterFirstPaint(() => void markReady().catch((e) => console.warn('[Events] ready signal failed:', e)));
}
