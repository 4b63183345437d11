import { useEffect } from 'react';
import { listen } from '../shell';
import { appStore, projectPersistence } from '../store/appStore';
import { markPendingOpenPathHandled, takePendingOpenPathOnce } from './coldStartOpen';

/** Opens the project a launch named, at start and whenever a second launch forwards one. */
export function useProjectOpenRequests(): void {
  useEffect(() => {
    let live = true;
    projectPersistence
      .init()
      .then(() => takePendingOpenPathOnce())
      .then((path) => {
        if (!live || !path) return;
        markPendingOpenPathHandled();
        console.log('[AppLayout] Cold-start file association open:', path);
        void appStore.getState().openProjectByPath(path);
      })
      .catch((e) => console.error('[AppLayout] take_pending_open_path failed:', e));

    let unlisten: (() => void) | null = null;
    listen<unknown>('open-project-file', (e) => {
      if (!live || typeof e.payload !== 'string' || !e.payload) return;
      const path = e.payload;
      console.log('[AppLayout] Second-instance file open:', path);
      void projectPersistence.init().then(() => appStore.getState().openProjectByPath(path));
    }).then((u) => (live ? (unlisten = u) : u()));
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);
}
