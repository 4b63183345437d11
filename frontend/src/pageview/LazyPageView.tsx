// The page view with its WebGL canvas (PixiJS, about half the script) loads after the app's
// first frame rather than before it: the start screen needs none of it. It is fetched as soon
// as the first frame is up, so a page chosen afterwards rarely waits for it.
import { lazy, Suspense, useEffect } from 'react';

let loading: Promise<typeof import('./PageView')> | null = null;

/** Starts loading the page view's code (once); resolves with its module. */
export function preloadPageView(): Promise<typeof import('./PageView')> {
  loading ??= import('./PageView');
  return loading;
}

const LoadedPageView = lazy(() => preloadPageView().then((m) => ({ default: m.PageView })));

export function PageView(props: { readOnly?: boolean }) {
  return (
    <Suspense fallback={null}>
      <LoadedPageView {...props} />
    </Suspense>
  );
}

/** Loads the page view's code once the calling component's first frame is on screen. */
export function usePageViewPreload(): void {
  useEffect(() => {
    const t = setTimeout(() => void preloadPageView(), 0);
    return () => clearTimeout(t);
  }, []);
}
