// Ctrl+F opens the top bar's search field; without a project it closes and cannot open.
import { useEffect } from 'react';
import { useAppStore } from '../store/appStore';
import { SearchPanel } from '../app/laterViews';
import { setSearchOpen } from './searchOpen';

export function useSearchShortcut(): void {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  useEffect(() => {
    if (!hasProject) setSearchOpen(false);
  }, [hasProject]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'f' && hasProject) {
        e.preventDefault();
        setSearchOpen(true);
        // Already open: Ctrl+F puts the focus back in the field.
        document.querySelector<HTMLInputElement>('[data-testid="search-panel"] input')?.focus();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [hasProject]);
}

/** The search field shown in the top bar while it is open. */
export function SearchField() {
  return <SearchPanel open onClose={() => setSearchOpen(false)} />;
}
