// A name that becomes a text field on double-click: Enter or leaving the field saves, Escape cancels.
import { useState } from 'react';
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
  const [finished, setFinished] = useState(false);
  const finish = (save: boolean) => {
    if (finished) return;
    setFinished(true);
    if (save) saveRename(id, text);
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
