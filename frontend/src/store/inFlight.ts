// Work under way by key (a document's opens, a project's hydration), so that what must come after
// it (closing the document) waits for it to end.
export class InFlight {
  private readonly running = new Map<string, Set<Promise<unknown>>>();

  /** Records `work` under `key` until it settles; answers `work`. */
  track<T>(key: string, work: Promise<T>): Promise<T> {
    const set = this.running.get(key) ?? new Set<Promise<unknown>>();
    this.running.set(key, set);
    set.add(work);
    const done = () => {
      set.delete(work);
      if (set.size === 0 && this.running.get(key) === set) this.running.delete(key);
    };
    work.then(done, done);
    return work;
  }

  has(key: string): boolean {
    return this.running.has(key);
  }

  /** Resolves once nothing is under way for any of `keys`, including work started meanwhile. */
  async settled(keys: Iterable<string>): Promise<void> {
    const list = [...keys];
    for (;;) {
      const pending = list.flatMap((k) => [...(this.running.get(k) ?? [])]);
      if (pending.length === 0) return;
      await Promise.allSettled(pending);
    }
  }
}
