// When tooltips open and close. A tip opens after the pointer rests on its trigger for a moment,
// or at once on keyboard focus or when another tip closed just before (moving along a row of
// buttons). One tip is open, or waiting to open, at a time.
export interface TipOwner {
  open(): void;
  close(): void;
}

export interface TipClock {
  now(): number;
  /** Runs `fn` after `ms`; the returned function cancels it. */
  after(ms: number, fn: () => void): () => void;
}

export const TIP_DELAY_MS = 300;
const SKIP_DELAY_MS = 300;

export function createTipTimer(clock: TipClock) {
  let owner: TipOwner | null = null;
  let shown = false;
  let cancel: (() => void) | null = null;
  let closedAt = -Infinity;

  const show = (o: TipOwner) => {
    owner = o;
    shown = true;
    o.open();
  };
  const release = () => {
    cancel?.();
    cancel = null;
    if (owner && shown) {
      owner.close();
      closedAt = clock.now();
    }
    owner = null;
    shown = false;
  };

  return {
    /** The pointer came onto the trigger. */
    hover(o: TipOwner) {
      if (owner === o) return;
      release();
      if (clock.now() - closedAt < SKIP_DELAY_MS) return show(o);
      owner = o;
      cancel = clock.after(TIP_DELAY_MS, () => {
        cancel = null;
        show(o);
      });
    },
    /** The trigger took the keyboard focus. */
    focus(o: TipOwner) {
      if (owner === o && shown) return;
      release();
      show(o);
    },
    /** The pointer or the focus left the trigger, it was pressed, or it went away. */
    leave(o: TipOwner) {
      if (owner === o) release();
    },
  };
}

export const tipTimer = createTipTimer({
  now: () => performance.now(),
  after: (ms, fn) => {
    const timer = setTimeout(fn, ms);
    return () => clearTimeout(timer);
  },
});
