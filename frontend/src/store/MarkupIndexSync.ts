// Mirrors markup changes into the native markup store: adds and deletes at once, updates
// coalesced UPDATE_DELAY_MS after the last one, whole sets by bulk load. The front end's copy is
// the authority; a failed call is only logged.
import type { MarkupData, MarkupsByPage, PageId } from '../markups/types';

export const UPDATE_DELAY_MS = 150;

export type Invoke = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export class MarkupIndexSync {
  /** Keyed by page id and markup id together. */
  private readonly debouncedSyncUpdates = new Map<string, { pageId: PageId; markupId: string; markup: MarkupData }>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly invoke: Invoke) {}

  syncMarkupAdd(markup: MarkupData): void {
    this.invoke('markup_add', { markup }).catch((e) => console.warn('[R-Tree Sync] markup_add failed:', e));
  }

  syncMarkupUpdate(pageId: PageId, markupId: string, markup: MarkupData): void {
    this.debouncedSyncUpdates.set(JSON.stringify([pageId, markupId]), { pageId, markupId, markup });
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flushUpdates(), UPDATE_DELAY_MS);
  }

  syncMarkupDelete(pageId: PageId, markupId: string): void {
    this.invoke('markup_delete', { pageId, markupId }).catch((e) => console.warn('[R-Tree Sync] markup_delete failed:', e));
  }

  /**
   * Replaces the whole native set. Pending updates are dropped first: they were queued against
   * the set being replaced and would overwrite what the new set holds.
   */
  bulkLoad(markups: MarkupsByPage): Promise<number> {
    this.cancelPendingUpdates();
    return this.invoke<number>('markup_bulk_load', { markups });
  }

  hasPendingUpdates(): boolean {
    return this.debouncedSyncUpdates.size > 0;
  }

  private cancelPendingUpdates(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.debouncedSyncUpdates.clear();
  }

  private flushUpdates(): void {
    this.timer = null;
    const pending = [...this.debouncedSyncUpdates.values()];
    this.debouncedSyncUpdates.clear();
    for (const args of pending) {
      this.invoke('markup_update', { ...args }).catch((e) => console.warn('[R-Tree Sync debounced] markup_update failed:', e));
    }
  }
}
