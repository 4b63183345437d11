import { useEffect, useState } from 'react';
import { useAppStore } from '../store/appStore';

/**
 * Edit copies by id for a list on screen. While any is open the panel counts as editing; a copy
 * whose id the list no longer has is dropped.
 */
export function useEditCopies<T>(ids: readonly string[]) {
  const [copies, setCopies] = useState<Record<string, T>>({});
  const setEditing = useAppStore((s) => s.setIsPropertiesEditing);
  const open = Object.keys(copies).filter((id) => ids.includes(id));
  const anyOpen = open.length > 0;
  useEffect(() => {
    setEditing(anyOpen);
  }, [anyOpen, setEditing]);
  useEffect(() => () => setEditing(false), [setEditing]);
  return {
    copyOf: (id: string): T | undefined => (ids.includes(id) ? copies[id] : undefined),
    open: (id: string, copy: T) => setCopies((c) => ({ ...c, [id]: copy })),
    change: (id: string, patch: Partial<T>) => setCopies((c) => ({ ...c, [id]: { ...c[id], ...patch } })),
    close: (id: string) =>
      setCopies((c) => {
        const { [id]: _closed, ...rest } = c;
        return rest;
      }),
  };
}
