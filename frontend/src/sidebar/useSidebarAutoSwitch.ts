// The sidebar follows the work: it shows "properties" when a selection starts or a drawing tool
// is picked. Only those transitions switch, so "Pages" stays open while a tool is in use.
import { useEffect } from 'react';
import { appStore } from '../store/appStore';
import type { AppState } from '../store/types';
import { noteFocusReturn, returnFocus } from '../ui/focusReturn';

export function switchesToProperties(s: Pick<AppState, 'selectedMarkupIds' | 'activeTool'>, prev: Pick<AppState, 'selectedMarkupIds' | 'activeTool'>): boolean {
  const selectionStarted = s.selectedMarkupIds.length > 0 && prev.selectedMarkupIds.length === 0;
  const toolLeftSelect = s.activeTool !== prev.activeTool && s.activeTool !== 'select';
  return selectionStarted || toolLeftSelect;
}

export function useSidebarAutoSwitch(): void {
  useEffect(() => {
    return appStore.subscribe((s, prev) => {
      if (s.sidebarView === 'properties' || !switchesToProperties(s, prev)) return;
      // A control of the view going away (a page's button after its rename) leaves the keyboard
      // with the page, not the body.
      const inSidebar = document.activeElement?.closest('[data-testid="sidebar"]') != null;
      const back = inSidebar ? noteFocusReturn() : null;
      s.setSidebarView('properties');
      if (back) returnFocus(back);
    });
  }, []);
}

let refreshed = false;

/** The project list is read again the first time the sidebar shows in this window. */
export function useRefreshProjectsOnFirstShow(shown: boolean): void {
  useEffect(() => {
    if (!shown || refreshed) return;
    refreshed = true;
    void appStore.getState().refreshProjects();
  }, [shown]);
}
