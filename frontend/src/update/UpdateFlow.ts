// The update flow as a small state machine: idle → downloading → ready → installing → relaunch,
// any step may end in error. One per main window; nothing is kept between starts.
import type { DownloadEvent, Update } from '../shell/updater';
import { isCriticalNotes, type DownloadProgress } from './updateText';

export type UpdateStatus = 'idle' | 'downloading' | 'ready' | 'installing' | 'error';

export interface UpdateFlowState {
  update: Update | null;
  status: UpdateStatus;
  progress: DownloadProgress;
  error: string | null;
  showCriticalDialog: boolean;
  /** Verified bytes are held, so an install can be tried (again) without downloading. */
  downloaded: boolean;
}

export interface UpdateFlowDeps {
  check(): Promise<Update | null>;
  download(update: Update, onEvent: (e: DownloadEvent) => void): Promise<number>;
  install(update: Update, bytesRid: number): Promise<void>;
  /** Runs after a successful install, before the relaunch (pending writes go to disk). */
  beforeRelaunch(): Promise<void>;
  relaunch(): Promise<void>;
}

export const initialUpdateFlowState: UpdateFlowState = {
  update: null,
  status: 'idle',
  progress: { downloaded: 0, total: 0 },
  error: null,
  showCriticalDialog: false,
  downloaded: false,
};

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class UpdateFlow {
  private current: UpdateFlowState = initialUpdateFlowState;
  private readonly listeners = new Set<() => void>();
  private bytesRid: number | null = null;

  constructor(private readonly deps: UpdateFlowDeps) {}

  get state(): UpdateFlowState {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async start(): Promise<void> {
    let update: Update | null;
    try {
      update = await this.deps.check();
    } catch (e) {
      console.error('Failed to check for updates', e);
      this.set({ error: errorText(e) });
      return;
    }
    if (!update) return;
    this.set({ update, showCriticalDialog: isCriticalNotes(update.body) });
    await this.download();
  }

  /** The dialog's button and the toast's action. Without verified bytes (a failed download) it downloads again first. */
  async installAndRelaunch(): Promise<void> {
    const { update, status } = this.current;
    if (!update || status === 'downloading' || status === 'installing') return;
    if (this.bytesRid === null) await this.download();
    if (this.bytesRid === null) return;
    this.set({ status: 'installing' });
    try {
      await this.deps.install(update, this.bytesRid);
    } catch (e) {
      console.error('Failed to install update', e);
      this.set({ status: 'error', error: errorText(e) });
      return;
    }
    try {
      await this.deps.beforeRelaunch();
    } catch (e) {
      console.warn('[Update] pending writes before relaunch failed:', e);
    }
    await this.deps.relaunch();
  }

  private async download(): Promise<void> {
    const update = this.current.update!;
    this.set({ status: 'downloading', progress: { downloaded: 0, total: 0 }, error: null });
    try {
      this.bytesRid = await this.deps.download(update, (e) => this.onDownloadEvent(e));
      this.set({ status: 'ready', downloaded: true });
    } catch (e) {
      console.error('Failed to download update', e);
      this.set({ status: 'error', error: errorText(e) });
    }
  }

  private onDownloadEvent(e: DownloadEvent): void {
    const { progress } = this.current;
    if (e.event === 'Started') this.set({ progress: { downloaded: 0, total: e.data.contentLength ?? 0 } });
    else if (e.event === 'Progress') this.set({ progress: { ...progress, downloaded: progress.downloaded + e.data.chunkLength } });
  }

  private set(change: Partial<UpdateFlowState>): void {
    this.current = { ...this.current, ...change };
    for (const l of [...this.listeners]) l();
  }
}
