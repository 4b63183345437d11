// When the help guide opens by itself: with a project opened while none was current.
import type { AppStore } from '../store/createAppStore';

/**
 * Calls `open` when a project finishes opening after none was current, while the preference asks
 * for the guide and the welcome screen is not up. Going straight from one project to another does
 * not bring it back; only a project opened after the current one was closed does. Returns the
 * unsubscribe.
 */
export function openGuideOnProjectOpen(store: AppStore, open: () => void): () => void {
  return store.subscribe((s, prev) => {
    const opened = prev.isLoadingProject && !s.isLoadingProject && s.currentProject !== null && prev.currentProject === null;
    if (opened && s.preferences.showHelpGuideOnStartup && !s.showWelcomeModal) open();
  });
}
