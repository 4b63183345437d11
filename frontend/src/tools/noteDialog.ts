import type { MarkupData } from '../markups/types';
import type { ToolRequest } from './types';

export const NOTE_DIALOG_TEXTS = {
  title: 'Add Note',
  description: 'Enter the text for this note annotation.',
  fieldLabel: 'Note Text',
  placeholder: 'Enter your note...',
  cancel: 'Cancel',
  submit: 'Add Note',
} as const;

export type NoteKeyAction = 'submit' | 'newline' | 'close' | null;

/** Enter submits, Shift+Enter is a new line, Escape closes. */
export function noteKeyAction(key: string, shift: boolean): NoteKeyAction {
  if (key === 'Enter') return shift ? 'newline' : 'submit';
  return key === 'Escape' ? 'close' : null;
}

/** Submitting writes the text as typed into the pending note, when the text is not blank and the note still exists. */
export function noteSubmitRequests(note: MarkupData | null, text: string): ToolRequest[] {
  if (note === null || text.trim() === '') return [];
  return [{ kind: 'updateMarkup', id: note.id, patch: { properties: { ...note.properties, text } } }];
}

/** Closing, by any way: a note still without text goes, so a new note never stays empty. */
export function noteCloseRequests(note: MarkupData | null): ToolRequest[] {
  if (note === null || note.type !== 'note') return [];
  const text = note.properties.text;
  return typeof text === 'string' && text.trim() !== '' ? [] : [{ kind: 'deleteMarkup', id: note.id }];
}
