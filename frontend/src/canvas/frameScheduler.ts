// Work that runs once on the next animation frame however often it is asked for in between:
// the canvas draws only when something changed.
export type FrameRequester = (callback: () => void) => number;
export type FrameCanceller = (handle: number) => void;

export class FrameScheduler {
  private handle: number | null = null;

  constructor(
    private readonly run: () => void,
    private readonly request: FrameRequester = (cb) => requestAnimationFrame(cb),
    private readonly cancel: FrameCanceller = (h) => cancelAnimationFrame(h),
  ) {}

  schedule(): void {
    if (this.handle !== null) return;
    this.handle = this.request(() => {
      this.handle = null;
      this.run();
    });
  }

  /** Runs the work at once, in place of the pending frame if there is one. */
  runNow(): void {
    this.dispose();
    this.run();
  }

  get pending(): boolean {
    return this.handle !== null;
  }

  dispose(): void {
    if (this.handle !== null) this.cancel(this.handle);
    this.handle = null;
  }
}

/** Wraps an asynchronous query so that only the answer to the latest call is delivered. */
export function latestOnly<A extends unknown[], R>(query: (...args: A) => Promise<R>, deliver: (result: R) => void, fail: (e: unknown) => void) {
  let latest = 0;
  return (...args: A): void => {
    const mine = ++latest;
    query(...args).then(
      (r) => mine === latest && deliver(r),
      (e) => mine === latest && fail(e),
    );
  };
}
