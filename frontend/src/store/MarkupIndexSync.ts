// Mirrors markup changes into the native markup store: adds and deletes at once, updates
// coalesced UPDATE_DELAY_MS after the last one, whole sets by bulk load. The front end's copy is
// the authority; a failed call is only logged. Calls reach the native side one after the other in
// the order they were made: a transport may run concurrent requests in any order, and a delete
// overtaking its add would leave the markup in the native store.
import type { MarkupData, MarkupsByPage, PageId } from '../markups/types';

export const UPDATE_DELAY_MS = 150;

export type Invoke = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export class MarkupIndexSync {
  /** Keyed by page id and markup id together. */
  private readonly debouncedSyncUpdates = new Map<string, { pageId: PageId; markupId: string; markup: MarkupData }>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Settles after the latest call has ended and been counted out. */
  private last: Promise<void> = Promise.resolve();
  private inFlight = 0;

  constructor(private readonly invoke: Invoke) {}

  syncMarkupAdd(markup: MarkupData): void {
    this.send('markup_add', { markup }).catch((e) => console.warn('[R-Tree Sync] markup_add failed:', e));
  }

  syncMarkupUpdate(pageId: PageId, markupId: string, markup: MarkupData): void {
    this.debouncedSyncUpdates.set(JSON.stringify([pageId, markupId]), { pageId, markupId, markup });
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flushUpdates(), UPDATE_DELAY_MS);
  }

  syncMarkupDelete(pageId: PageId, markupId: string): void {
    this.send('markup_delete', { pageId, markupId }).catch((e) => console.warn('[R-Tree Sync] markup_delete failed:', e));
  }

  /**
   * Replaces the whole native set. Pending updates are dropped first: they were queued against
   * the set being replaced and would overwrite what the new set holds.
   */
  bulkLoad(markups: MarkupsByPage): Promise<number> {
    this.cancelPendingUpdates();
    return this.send<number>('markup_bulk_load', { markups });
  }

  hasPendingUpdates(): boolean {
    return this.debouncedSyncUpdates.size > 0;
  }

  /** Runs the call now when none is under way, else once every earlier one has ended, whatever its outcome. */
  private send<T>(command: string, args: Record<string, unknown>): Promise<T> {
    const run = () => this.invoke<T>(command, args);
    const call = this.inFlight === 0 ? run() : this.last.then(run);
    this.inFlight++;
    const counted = () => {
      this.inFlight--;
    };
    this.last = call.then(counted, counted);
    return call;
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
      this.send('markup_update', { ...args }).catch((e) => console.warn('[R-Tree Sync debounced] markup_update failed:', e));
    }
  }
}
