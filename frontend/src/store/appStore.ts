// The window's one AppStore and in-app project store, working through the shell.
import { toast } from 'sonner';
import { useStore } from 'zustand';
import { MarkupDirtyTracker } from '../markups/MarkupDirtyTracker';
import { ProjectPersistence } from '../persistence/ProjectPersistence';
import { memoryStorage, shellStoreFs, type KeyValueStorage } from '../persistence/storeFs';
import { newUuid } from '../project/ids';
import { dialog, invoke, platformSchemeBase } from '../shell';
import { createAppStore, type AppStore } from './createAppStore';
import { MarkupIndexSync } from './MarkupIndexSync';
import type { AppState } from './types';

function pageStorage(): KeyValueStorage {
  try {
    return globalThis.localStorage ?? memoryStorage();
  } catch {
    return memoryStorage();
  }
}

const storage = pageStorage();
export const projectPersistence = new ProjectPersistence(shellStoreFs(), storage);
export const markupIndexSync = new MarkupIndexSync(invoke);
export const markupDirtyTracker = new MarkupDirtyTracker();

export const appStore: AppStore = createAppStore({
  invoke,
  persistence: projectPersistence,
  markupSync: markupIndexSync,
  dirtyTracker: markupDirtyTracker,
  storage,
  now: () => new Date().toISOString(),
  newId: newUuid,
  schemeBase: platformSchemeBase,
  dialogs: { open: dialog.open, save: dialog.save },
  notify: { info: (m) => toast.info(m), warning: (m) => toast.warning(m), error: (m) => toast.error(m) },
});

export function useAppStore<T>(selector: (state: AppState) => T): T {
  return useStore(appStore, selector);
}
