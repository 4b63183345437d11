// Parts of the window that the first screen does not show (the page view with its WebGL canvas,
// the estimates and templates views, dialogs), each in a chunk of its own. All of them are
// requested right after the first frame rather than on first use, so opening a PDF a moment
// later does not wait for its code.
//
// A part that has not arrived yet renders its fallback (mostly nothing) inside a Suspense boundary
// of its own: nothing around it waits or remounts, so a field being typed into keeps its focus and
// its keystrokes.
import { afterNextPaint } from '../ui/afterNextPaint';
import { Suspense, use, useEffect, useSyncExternalStore, type ComponentProps, type ComponentType, type ReactNode } from 'react';

const starts: Array<() => Promise<unknown>> = [];

/** A component whose code is `load`ed once: by loadLaterParts, or by its first render if sooner.
 * Once the code is here, a first render draws it at once: suspending on a settled load would still
 * hold the part back for React's reveal throttle. Until then it draws `Fallback` with the same
 * props (a still likeness that keeps the part's room), or nothing. */
export function laterPart<C extends ComponentType<any>>(load: () => Promise<C>, Fallback?: ComponentType<ComponentProps<C>>): ComponentType<ComponentProps<C>> {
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
      <Suspense fallback={Fallback ? <Fallback {...props} /> : null}>
        <Arrived {...props} />
      </Suspense>
    );
  }
  return LaterPart;
}

let requested = false;
const onRequested = new Set<() => void>();

/** Requests every later part's code (once each), in the order they were declared. */
export function loadLaterParts(): Promise<unknown> {
  if (!requested) {
    requested = true;
    for (const listener of onRequested) listener();
  }
  return Promise.allSettled(starts.map((start) => start()));
}

function subscribeRequested(listener: () => void): () => void {
  onRequested.add(listener);
  return () => onRequested.delete(listener);
}

/** Children that draw nothing on the first screen (dialogs closed at start), rendered once the
 * later parts are requested: a later part among them would otherwise ask for its code during the
 * first render and hold up the first frame. */
export function AfterFirstFrame({ children }: { children: ReactNode }) {
  return useLaterPartsRequested() ? children : null;
}

/** Whether the later parts have been requested (the first frame is on screen). */
export function useLaterPartsRequested(): boolean {
  return useSyncExternalStore(subscribeRequested, () => requested, () => requested);
}

/** Loads the later parts once the calling component's first frame has been painted. */
export function useLaterPartsAfterFirstFrame(): void {
  useEffect(() => afterNextPaint(() => void loadLaterParts()), []);
}
