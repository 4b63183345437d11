// Whether the help guide or the About dialog is open; both are opened from the top bar, the
// settings menu and F1, so their flags live outside any one component.
import { useEffect } from 'react';
import { createStore } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { appStore } from '../store/appStore';
import { openGuideOnProjectOpen } from './guideOnOpen';

interface HelpState {
  helpGuideOpen: boolean;
  aboutOpen: boolean;
}

export const helpStore = createStore<HelpState>()(() => ({ helpGuideOpen: false, aboutOpen: false }));

export const setHelpGuideOpen = (open: boolean) => helpStore.setState({ helpGuideOpen: open });
export const setAboutOpen = (open: boolean) => helpStore.setState({ aboutOpen: open });

export function useHelpState<T>(selector: (s: HelpState) => T): T {
  return useStore(helpStore, selector);
}

/** Opens the guide with an opened project (see `openGuideOnProjectOpen`). Mounted with the
 * window itself, so a project opened before the guide's code has arrived still opens it. */
export function useOpenHelpGuideOnProjectOpen(): void {
  useEffect(() => openGuideOnProjectOpen(appStore, () => setHelpGuideOpen(true)), []);
}
