// A name that becomes a text field on double-click: Enter or leaving the field saves, Escape cancels.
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
  const finish = (save: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (save && text.trim() !== name) saveRename(id, text);
    onDone();
  };
  return (
    <input
      autoFocus
      className={`kv-input kv-rename-input ${className ?? ''}`}
      aria-label="New name"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(true);
        else if (e.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}
