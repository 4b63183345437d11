// A plain record that React reads with useSyncExternalStore: each update replaces it and tells
// the subscribers.
export class ViewState<T extends object> {
  private value: T;
  private readonly listeners = new Set<() => void>();

  constructor(initial: T) {
    this.value = initial;
  }

  get state(): T {
    return this.value;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  protected update(patch: Partial<T>): void {
    this.value = { ...this.value, ...patch };
    for (const listener of this.listeners) listener();
  }

  protected dropListeners(): void {
    this.listeners.clear();
  }
}

/**
 * A subscription that passes on at most one change per interval (and the last one always) while
 * `busy` holds, and every change at once otherwise: a view that changes for every page read
 * redraws a few times a second, not once a page, while typing still shows every key.
 */
export function throttled(subscribe: (listener: () => void) => () => void, intervalMs: number, busy: () => boolean): (listener: () => void) => () => void {
  return (listener) => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = subscribe(() => {
      if (!busy() && timer === null) return listener();
      timer ??= setTimeout(() => {
        timer = null;
        listener();
      }, intervalMs);
    });
    return () => {
      if (timer !== null) clearTimeout(timer);
      stop();
    };
  };
}
