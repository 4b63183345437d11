// A name that becomes a text field on double-click: Enter or leaving the field saves, Escape cancels.
// Ended with a key, the keyboard goes back to the row that shows the name (the field goes with the edit).
import { useRef, useState } from 'react';
import { appStore } from '../store/appStore';
import { renameAction } from './pageRows';

export function saveRename(editedId: string, text: string): void {
  const action = renameAction(editedId, text);
  if (!action) return;
  const s = appStore.getState();
  if (action.kind === 'page') s.renamePage(action.id, action.name);
  else s.renamePdf(action.id, action.name);
}

export function InlineRename({ id, name, className, onDone }: { id: string; name: string; className?: string; onDone(): void }) {
  const [text, setText] = useState(name);
  // Enter or Escape ends the edit; the blur that follows when the field goes must not save again.
  const finished = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const finish = (save: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (save && text.trim() !== name) saveRename(id, text);
    onDone();
  };
  const finishByKey = (save: boolean) => {
    const row = field.current?.parentElement;
    finish(save);
    // The row's name button comes back once the edit has rendered away.
    requestAnimationFrame(() => {
      if (!row?.isConnected || (document.activeElement !== document.body && document.activeElement !== null)) return;
      (row.tabIndex >= 0 ? row : row.querySelector<HTMLElement>('button'))?.focus({ preventScroll: true, focusVisible: true });
    });
  };
  return (
    <input
      ref={field}
      autoFocus
      className={`kv-input kv-rename-input ${className ?? ''}`}
      aria-label="New name"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finishByKey(true);
        else if (e.key === 'Escape') finishByKey(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}
