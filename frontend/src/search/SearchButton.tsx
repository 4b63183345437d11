// "Search (Ctrl+F)" in the top bar; while open, the search field stands in its place.
import { useEffect, useState } from 'react';
import { useAppStore } from '../store/appStore';
import { TOP_BAR_TEXTS } from '../tools/topBarTexts';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';
import { SearchPanel } from './SearchPanel';

export function SearchButton() {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!hasProject) setOpen(false);
  }, [hasProject]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'f' && hasProject) {
        e.preventDefault();
        setOpen(true);
        // Already open: Ctrl+F puts the focus back in the field.
        document.querySelector<HTMLInputElement>('[data-testid="search-panel"] input')?.focus();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [hasProject]);
  if (open) return <SearchPanel open onClose={() => setOpen(false)} />;
  return (
    <Tip label={TOP_BAR_TEXTS.search} side="bottom">
      <button type="button" className="kv-tool-button" aria-label={TOP_BAR_TEXTS.search} disabled={!hasProject} onClick={() => setOpen(true)}>
        <Icon name="search" />
      </button>
    </Tip>
  );
}
