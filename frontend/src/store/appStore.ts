// The window's one AppStore and in-app project store, working through the shell.
import { toast } from '../ui/toast';
import { useStore } from 'zustand';
import { MarkupDirtyTracker } from '../markups/MarkupDirtyTracker';
import { ProjectPersistence } from '../persistence/ProjectPersistence';
import { memoryStorage, shellStoreFs, type KeyValueStorage } from '../persistence/storeFs';
import { newUuid } from '../project/ids';
import { dialog, invoke, platformSchemeBase, windows } from '../shell';
import { viewerDocuments } from '../viewer/openViewers';
import { windowTemplateDeps } from '../templates/windowTemplateDeps';
import { createAppStore, type AppStore } from './createAppStore';
import { forwardClock } from './forwardClock';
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
  now: forwardClock(),
  newId: newUuid,
  schemeBase: platformSchemeBase,
  viewerDocuments: () => viewerDocuments(windows.allWindows),
  dialogs: { open: dialog.open, save: dialog.save },
  templates: windowTemplateDeps,
  notify: {
    error: (title, description) => toast.error(title, { description }),
    warning: (title, description) => toast.warning(title, { description }),
    info: (title, description) => toast.info(title, { description }),
  },
});

export function useAppStore<T>(selector: (state: AppState) => T): T {
  return useStore(appStore, selector);
}
