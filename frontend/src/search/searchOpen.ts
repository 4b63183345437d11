// Whether the top bar shows the search field in place of its search button.
import { useSyncExternalStore } from 'react';

let open = false;
const listeners = new Set<() => void>();

export function setSearchOpen(next: boolean): void {
  if (open === next) return;
  open = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const isOpen = () => open;

export function useSearchOpen(): boolean {
  return useSyncExternalStore(subscribe, isOpen, isOpen);
}
