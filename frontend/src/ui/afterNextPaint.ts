// Work that should wait until what the page has just committed is on screen.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';

/** Runs `run` once the frame after this call has been painted; returns what cancels it. */
export function afterNextPaint(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The frame callback runs before that frame's paint; the task after it runs once it is painted.
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}

/** Runs `run` once, when the calling component's first frame is on screen and its effects
 * declared before this call (and its children's) have run. The frame is waited for from the commit
 * (a layout effect), not from a passive effect: those may run after that frame's paint, and
 * waiting from there would wait for the frame after it. */
export function useAfterFirstPaint(run: () => void): void {
  const [painted] = useState(() => {
    let done = () => {};
    const promise = new Promise<void>((resolve) => (done = resolve));
    return { promise, done };
  });
  const latest = useRef(run);
  latest.current = run;
  useLayoutEffect(() => afterNextPaint(painted.done), [painted]);
  useEffect(() => {
    let live = true;
    void painted.promise.then(() => {
      if (live) latest.current();
    });
    return () => {
      live = false;
    };
  }, [painted]);
}
