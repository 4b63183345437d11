// Parts of the window that the first screen does not show (the page view with its WebGL canvas,
// the estimates and templates views, dialogs), each in a chunk of its own. All of them are
// requested right after the first frame rather than on first use, so opening a PDF a moment
// later does not wait for its code.
//
// A part that has not arrived yet renders nothing inside a Suspense boundary of its own: nothing
// around it waits or remounts, so a field being typed into keeps its focus and its keystrokes.
import { Suspense, use, useEffect, type ComponentProps, type ComponentType } from 'react';

const starts: Array<() => Promise<unknown>> = [];

/** A component whose code is `load`ed once: by loadLaterParts, or by its first render if sooner.
 * Once the code is here, a first render draws it at once: suspending on a settled load would still
 * hold the part back for React's reveal throttle. */
export function laterPart<C extends ComponentType<any>>(load: () => Promise<C>): ComponentType<ComponentProps<C>> {
  let loaded: C | null = null;
  let loading: Promise<C> | null = null;
  const start = () => (loading ??= load().then((component) => (loaded = component)));
  starts.push(start);
  function Arrived(props: ComponentProps<C>) {
    const Component = loaded ?? use(start());
    return <Component {...props} />;
  }
  function LaterPart(props: ComponentProps<C>) {
    return (
      <Suspense fallback={null}>
        <Arrived {...props} />
      </Suspense>
    );
  }
  return LaterPart;
}

/** Requests every later part's code (once each), in the order they were declared. */
export function loadLaterParts(): Promise<unknown> {
  return Promise.allSettled(starts.map((start) => start()));
}

/** Loads the later parts once the calling component's first frame has been painted. */
export function useLaterPartsAfterFirstFrame(): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The frame callback runs before that frame's paint; the task after it runs once it is painted.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => void loadLaterParts(), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);
}
