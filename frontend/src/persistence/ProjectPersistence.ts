// The in-app project store: every project this window created or opened, one compact JSON file
// each under "projects", and an index for the project list. Changes are coalesced and written one
// second after the last one; writes and deletions run one at a time, in order.
import type { Project } from '../project/types';
import { atomicWrite, readWithBackup } from './atomicWrite';
import { indexEntryOf, newestFirst, parseIndex, withIndexEntry, type ProjectIndexEntry } from './indexEntries';
import { LegacyMigration } from './LegacyMigration';
import type { KeyValueStorage, StoreFs } from './storeFs';
import { bakOf, INDEX_FILE, PROJECTS_DIR, projectFilePath, tmpOf } from './storePaths';

export const DEBOUNCE_MS = 1000;
/** A failed pass retries after DEBOUNCE_MS, doubling up to this. */
export const MAX_RETRY_MS = 30_000;

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const globalTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class ProjectPersistence {
  private readonly queue = new Map<string, Project>();
  /** Taken from the queue by the pass that is writing them, until the index holds them. */
  private writing: Project[] = [];
  private timer: unknown = null;
  private retryMs = DEBOUNCE_MS;
  /** The index on disk lags the cache (a pass failed after changing it). */
  private indexStale = false;
  private initialising: Promise<void> | null = null;
  private initialised = false;
  private indexCache: ProjectIndexEntry[] = [];
  /** Passes and deletions, one after the other. */
  private work: Promise<void> = Promise.resolve();

  constructor(
    private readonly fs: StoreFs,
    private readonly storage: KeyValueStorage,
    private readonly timers: Timers = globalTimers,
  ) {}

  /** Prepares the store once; a failed start is tried again by the next operation. */
  init(): Promise<void> {
    if (this.initialised) return Promise.resolve();
    this.initialising ??= this.start().then(
      () => {
        this.initialised = true;
      },
      (error) => {
        console.error('[Persistence] Initialization failed:', error);
        this.initialising = null;
      },
    );
    return this.initialising;
  }

  get isInitialised(): boolean {
    return this.initialised;
  }

  queueSave(project: Project): void {
    if (projectFilePath(project.id) === null) {
      console.error(`[Persistence] Refusing to store project with unsafe id ${JSON.stringify(project.id)}`);
      return;
    }
    this.queue.delete(project.id);
    this.queue.set(project.id, project);
    this.retryMs = DEBOUNCE_MS;
    this.schedule(DEBOUNCE_MS);
  }

  /** The list, with the changes still waiting to be written (a project made a moment ago is in it). */
  async loadAll(): Promise<ProjectIndexEntry[]> {
    try {
      await this.init();
      const waiting = [...this.writing, ...this.queue.values()];
      return newestFirst(waiting.reduce((index, p) => withIndexEntry(index, indexEntryOf(p)), this.indexCache));
    } catch (error) {
      console.error('[Persistence] Failed to load projects index:', error);
      return [];
    }
  }

  async loadProject(id: string): Promise<Project | null> {
    const file = projectFilePath(id);
    try {
      if (file === null) throw new Error('not a valid project id');
      await this.init();
      return await readWithBackup(this.fs, file, parseProject);
    } catch (error) {
      console.error(`[Persistence] Failed to load project ${id}:`, error);
      return null;
    }
  }

  /** The newest state of a project this store knows, queued or written; null for one it has never held. */
  async latestCopy(id: string): Promise<Project | null> {
    const queued = this.queue.get(id);
    if (queued) return queued;
    await this.init();
    return this.indexCache.some((e) => e.id === id) ? this.loadProject(id) : null;
  }

  /** Rejects with the cause when the project could not be deleted; the list then still holds it. */
  deleteProject(id: string): Promise<void> {
    this.queue.delete(id);
    return this.enqueue(async () => {
      try {
        const file = projectFilePath(id);
        if (file === null) throw new Error(`not a valid project id: ${JSON.stringify(id)}`);
        await this.init();
        if (!this.initialised) throw new Error('store not initialised');
        for (const path of [file, tmpOf(file), bakOf(file)]) {
          if (await this.fs.exists(path)) await this.fs.remove(path);
        }
        const rest = this.indexCache.filter((e) => e.id !== id);
        await atomicWrite(this.fs, INDEX_FILE, JSON.stringify(rest));
        this.indexCache = rest;
      } catch (error) {
        console.error('[Persistence] Failed to delete project:', error);
        throw error;
      }
    });
  }

  /** Writes what is queued now instead of after the debounce (before the process goes away). */
  flush(): Promise<void> {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
    return this.enqueue(() => this.pass());
  }

  /** Resolves when every pass and deletion started so far has ended (not the pending timer). */
  whenIdle(): Promise<void> {
    return this.work;
  }

  private schedule(ms: number): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      void this.enqueue(() => this.pass());
    }, ms);
  }

  /** The step's own outcome; the queue goes on after a step that failed. */
  private enqueue(step: () => Promise<void>): Promise<void> {
    const run = this.work.then(step);
    this.work = run.catch(() => {});
    return run;
  }

  private async pass(): Promise<void> {
    if (this.queue.size === 0 && !this.indexStale) return;
    const taken = [...this.queue.values()];
    this.queue.clear();
    this.writing = taken;
    let written = 0;
    try {
      await this.init();
      if (!this.initialised) throw new Error('store not initialised');
      let index = this.indexCache;
      for (const project of taken) {
        await atomicWrite(this.fs, projectFilePath(project.id)!, JSON.stringify(project));
        index = withIndexEntry(index, indexEntryOf(project));
        written++;
      }
      this.indexCache = index;
      this.writing = [];
      this.indexStale = true;
      await atomicWrite(this.fs, INDEX_FILE, JSON.stringify(index));
      this.indexStale = false;
      this.retryMs = DEBOUNCE_MS;
    } catch (error) {
      console.error('[Persistence] Failed to persist projects:', error);
      this.writing = [];
      // Files written before the failure are on disk; their index entries wait for the next pass.
      if (written > 0) this.indexStale = true;
      for (const project of taken.slice(written)) {
        if (!this.queue.has(project.id)) this.queue.set(project.id, project);
      }
      this.schedule(this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, MAX_RETRY_MS);
      return;
    }
    if (this.queue.size > 0) await this.pass();
  }

  private async start(): Promise<void> {
    if (!(await this.fs.exists(PROJECTS_DIR))) await this.fs.mkdir(PROJECTS_DIR);
    await new LegacyMigration(this.fs, this.storage).runIfNeeded();
    this.indexCache = await this.readIndex();
  }

  /** The index, else its backup, else rebuilt from the project files, so no project drops off the list. */
  private async readIndex(): Promise<ProjectIndexEntry[]> {
    try {
      return await readWithBackup(this.fs, INDEX_FILE, parseIndex);
    } catch (error) {
      if (await this.fs.exists(INDEX_FILE)) {
        console.error('[Persistence] Failed to parse index file natively, resetting cache:', error);
      }
    }
    const entries: ProjectIndexEntry[] = [];
    for (const name of (await this.fs.listFiles(PROJECTS_DIR)).sort()) {
      const id = name.endsWith('.json') ? name.slice(0, -'.json'.length) : null;
      const file = projectFilePath(id);
      if (file === null) continue;
      try {
        entries.push(indexEntryOf(await readWithBackup(this.fs, file, parseProject)));
      } catch (error) {
        console.warn(`[Persistence] Skipping unreadable project file ${name}:`, error);
      }
    }
    return entries.sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
  }
}

function parseProject(text: string): Project {
  const value = JSON.parse(text) as Project;
  if (typeof value !== 'object' || value === null || typeof value.id !== 'string') throw new Error('not a project');
  return value;
}
