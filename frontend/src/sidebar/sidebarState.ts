// The panel's own state: its width and which PDFs are expanded. Kept apart from the app store:
// nothing else reads it and it is not saved.
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import { SIDEBAR_START_WIDTH } from './pageRows';

interface SidebarState {
  width: number;
  /** PDF ids shown with their pages. */
  expanded: ReadonlySet<string>;
  setWidth(width: number): void;
  toggleExpanded(pdfId: string): void;
  /** Every listed PDF becomes expanded (the PDF list changed). */
  expandAll(pdfIds: readonly string[]): void;
  expand(pdfId: string): void;
}

export const sidebarStore = createStore<SidebarState>()((set) => ({
  width: SIDEBAR_START_WIDTH,
  expanded: new Set(),
  setWidth: (width) => set({ width }),
  toggleExpanded: (pdfId) =>
    set((s) => {
      const next = new Set(s.expanded);
      if (!next.delete(pdfId)) next.add(pdfId);
      return { expanded: next };
    }),
  expandAll: (pdfIds) => set((s) => ({ expanded: new Set([...s.expanded, ...pdfIds]) })),
  expand: (pdfId) => set((s) => ({ expanded: new Set([...s.expanded, pdfId]) })),
}));

export function useSidebarState<T>(selector: (s: SidebarState) => T): T {
  return useStore(sidebarStore, selector);
}
