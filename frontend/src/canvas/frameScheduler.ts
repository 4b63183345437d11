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

/** Resolves in a task of its own once the next animation frame has begun (its drawing then goes
 * to the screen first), or after `limitMs` when no frame comes (a hidden page draws none). */
export function afterNextFrame(limitMs: number, request: FrameRequester = (cb) => requestAnimationFrame(cb)): Promise<void> {
  return new Promise((resolve) => {
    let limit: ReturnType<typeof setTimeout> | null = null;
    const next = () => {
      if (limit === null) return;
      clearTimeout(limit);
      limit = null;
      setTimeout(resolve, 0);
    };
    limit = setTimeout(next, limitMs);
    request(next);
  });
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

export interface HoldTimers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const browserTimers: HoldTimers = { set: (cb, ms) => setTimeout(cb, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };

/** Holds back the frames asked for while a page's first image loads, for at most `limitMs`: in
 * software WebGL a frame drawn meanwhile delays the image by about as long as it takes to arrive,
 * and the frame that shows the image draws everything anyway. A load slower than the limit gets
 * its held frame then, so the view never stays stale for longer. */
export class FrameHold {
  private timer: unknown = null;
  private wanted = false;

  constructor(
    private readonly limitMs: number,
    /** Asks for the held frame once the limit has passed. */
    private readonly drawHeld: () => void,
    private readonly timers: HoldTimers = browserTimers,
  ) {}

  get holding(): boolean {
    return this.timer !== null;
  }

  /** Starts holding, or holds on with a full limit again (a frame already held stays held). */
  start(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = this.timers.set(() => {
      this.timer = null;
      if (this.wanted) this.drawHeld();
      this.wanted = false;
    }, this.limitMs);
  }

  /** True when the frame is held rather than to be asked for now. */
  hold(): boolean {
    if (this.timer !== null) this.wanted = true;
    return this.timer !== null;
  }

  /** Stops holding and forgets the held frame: the caller draws the frame that replaces it. */
  stop(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    this.wanted = false;
  }
}
