// What the main page does when the session ends (the shell heard SIGTERM, SIGHUP or SIGINT and
// quits a few seconds later in any case): nobody is there to answer a question, so the work is
// kept without asking and the window closes.

export interface SessionEndDeps {
  /** Leaves the field being typed in: its text is kept only when it is left. */
  leaveField(): void;
  /** Writes what waits for the in-app store. */
  flushStore(): Promise<void>;
  /** Resolves once the project file writes under way have ended. */
  fileWritesDone(): Promise<void>;
  closeWindow(): Promise<void>;
}

/**
 * The in-app store is written first, so the changes are kept even when a save to the project file
 * under way cannot end before the shell quits; that save is then let finish (the file it replaces
 * stays whole until it has), and what it recorded is written too before the window closes.
 */
export async function endSession(deps: SessionEndDeps): Promise<void> {
  deps.leaveField();
  await deps.flushStore();
  await deps.fileWritesDone();
  await deps.flushStore();
  await deps.closeWindow();
}
