// The dialogs that take typing the moment they are asked for, by the store state that asks for
// them: keys typed from then on are kept for the dialog's field until it has the keyboard (see
// ui/typeAhead), however the dialog was asked for (a click on the page, a key, a button).
import type { AppStore } from '../store/createAppStore';
import type { AppState } from '../store/types';
import { holdTyping } from '../ui/typeAhead';

const ASKED_FOR: ReadonlyArray<(s: AppState) => unknown> = [
  (s) => s.calibrationDistance !== null, // the real length of the line just measured
  (s) => s.pendingNoteId, // the text of the note just placed
  (s) => s.showNewProjectWizard, // the new project's name
];

/** Holds the typing for each dialog of the list as it is asked for; answers the unsubscribe. */
export function holdTypingForDialogs(store: AppStore): () => void {
  return store.subscribe((s, previous) => {
    for (const asked of ASKED_FOR) {
      const now = asked(s);
      if (now && now !== asked(previous)) holdTyping(() => asked(store.getState()) === now);
    }
  });
}
