import { useEffect } from 'react';

/** F12, Ctrl+Shift+I/J/C and Ctrl+U would open developer tools or the page source. */
export function isBlockedKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey'>): boolean {
  const key = e.key.toUpperCase();
  if (key === 'F12') return true;
  if (e.ctrlKey && e.shiftKey && (key === 'I' || key === 'J' || key === 'C')) return true;
  return e.ctrlKey && !e.shiftKey && key === 'U';
}

/** Suppresses the browser's context menu and the developer keys on the whole document. */
export function useBlockedKeys(): void {
  useEffect(() => {
    const onContextMenu = (e: Event) => e.preventDefault();
    const onKey = (e: KeyboardEvent) => {
      if (!isBlockedKey(e)) return;
      e.preventDefault();
      e.stopPropagation();
    };
    document.addEventListener('contextmenu', onContextMenu);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('contextmenu', onContextMenu);
      document.removeEventListener('keydown', onKey, true);
    };
  }, []);
}
