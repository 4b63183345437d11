// Asks for the text of a note just placed; a note closed without text goes.
import { useState } from 'react';
import { findMarkup } from '../markups/lookup';
import type { MarkupData } from '../markups/types';
import { appStore, useAppStore } from '../store/appStore';
import { createStoreToolHost } from '../store/toolHost';
import { NOTE_DIALOG_TEXTS as T, noteCloseRequests, noteKeyAction, noteSubmitRequests, type ToolRequest } from '../tools';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { useFieldTakesTyping } from '../ui/typeAhead';

function pendingNote(): MarkupData | null {
  const s = appStore.getState();
  const markups = s.currentProject?.markups ?? {};
  const at = s.pendingNoteId === null ? null : findMarkup(markups, s.currentPageId, s.pendingNoteId);
  return at === null ? null : markups[at.pageId][at.index];
}

const host = createStoreToolHost(appStore, () => {}, () => '');
const apply = (requests: ToolRequest[]) => requests.forEach((r) => host.request(r));

export function NoteDialog() {
  const noteId = useAppStore((s) => s.pendingNoteId);
  if (noteId === null) return null;
  return <NoteForm key={noteId} />;
}

function NoteForm() {
  const [text, setText] = useState('');
  const field = useFieldTakesTyping();
  const close = () => {
    apply(noteCloseRequests(pendingNote()));
    appStore.getState().closeNoteDialog();
  };
  const submit = () => {
    apply(noteSubmitRequests(pendingNote(), text));
    close();
  };
  return (
    <ModalDialog
      open
      onOpenChange={(o) => !o && close()}
      title={T.title}
      description={T.description}
      testId="note-dialog"
      footer={
        <>
          <Button onClick={close}>{T.cancel}</Button>
          <Button variant="primary" onClick={submit}>
            {T.submit}
          </Button>
        </>
      }
    >
      <label className="kv-field">
        <span>{T.fieldLabel}</span>
        <textarea
          ref={field}
          className="kv-input"
          style={{ minHeight: 100 }}
          placeholder={T.placeholder}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            const action = noteKeyAction(e.key, e.shiftKey);
            if (action === 'submit') {
              e.preventDefault();
              submit();
            } else if (action === 'close') {
              e.preventDefault();
              close();
            }
          }}
        />
      </label>
    </ModalDialog>
  );
}
