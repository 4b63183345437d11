// The page view with its WebGL canvas (PixiJS, about 40% of the script) loads after the app's
// first frame rather than before it: the start screen needs none of it. It is fetched as soon
// as the first frame is up, so a page chosen afterwards rarely waits for it. Once loaded it is
// drawn at once (no Suspense: React holds a suspended boundary back for up to 300 ms).
import { useEffect, useState } from 'react';

type PageViewModule = typeof import('./PageView');

let loaded: PageViewModule | null = null;
let loading: Promise<PageViewModule> | null = null;

/** Starts loading the page view's code (once); resolves with its module. */
export function preloadPageView(): Promise<PageViewModule> {
  loading ??= import('./PageView').then((m) => (loaded = m));
  return loading;
}

export function PageView(props: { readOnly?: boolean }) {
  const [module, setModule] = useState(loaded);
  useEffect(() => {
    if (module) return;
    let live = true;
    preloadPageView().then(
      (m) => live && setModule(m),
      (e) => console.error('[PageView] Failed to load the page view:', e),
    );
    return () => {
      live = false;
    };
  }, [module]);
  return module ? <module.PageView {...props} /> : null;
}

/** Loads the page view's code once the calling component's first frame is on screen. */
export function usePageViewPreload(): void {
  useEffect(() => {
    const t = setTimeout(() => void preloadPageView(), 0);
    return () => clearTimeout(t);
  }, []);
}
