// Closing the main window: what waits for the in-app store is written first, and changes the
// project file does not hold yet are offered for saving before the window goes. The title bar's
// close button and the window manager's close (Alt+F4, which the shell turns into an event) take
// the same way. When the session ends nobody is there to answer (sessionEnd).
import { useEffect, useRef, useState } from 'react';
import { listen, windows } from '../shell';
import { appStore, projectPersistence } from '../store/appStore';
import { hasUnsavedFileChanges } from '../store/projectSlice';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { endSession } from './sessionEnd';
import { saveProject } from './TopBarTools';

async function closeNow() {
  await projectPersistence.flush();
  await windows.currentWindow().close();
}

/** What the shell sends when the window manager asks to close the main window. */
const CLOSE_REQUESTED_EVENT = 'window-close-requested';
/** What the shell sends when the session ends; it quits a few seconds later in any case. */
const SESSION_ENDING_EVENT = 'session-ending';

/** The close button's action and the dialog it may open; also answers the window manager's close. */
export function useWindowClose() {
  const [asking, setAsking] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const requestClose = () => {
    const project = appStore.getState().currentProject;
    if (hasUnsavedFileChanges(project)) setAsking(project!.name);
    else closeNow().catch((e) => console.warn('[Window] close failed:', e));
  };
  const finish = async (save: boolean) => {
    setBusy(true);
    try {
      if (save && !(await saveProject())) return;
      await closeNow();
    } catch (e) {
      console.warn('[Window] close failed:', e);
    } finally {
      setBusy(false);
    }
  };
  const latestRequest = useRef(requestClose);
  latestRequest.current = requestClose;
  useEffect(() => {
    const unlisteners: (() => void)[] = [];
    let live = true;
    const hear = (event: string, handler: () => void) =>
      listen(event, handler)
        .then((u) => (live ? unlisteners.push(u) : u()))
        .catch((e) => console.warn(`[Window] ${event} not heard:`, e));
    void hear(CLOSE_REQUESTED_EVENT, () => latestRequest.current());
    void hear(SESSION_ENDING_EVENT, () => {
      endSession({
        leaveField: () => (document.activeElement as HTMLElement | null)?.blur?.(),
        flushStore: () => projectPersistence.flush(),
        fileWritesDone: () => appStore.getState().fileWritesDone(),
        closeWindow: () => windows.currentWindow().close(),
      }).catch((e) => console.warn('[Window] close failed:', e));
    });
    return () => {
      live = false;
      for (const u of unlisteners) u();
    };
  }, []);
  const dialog = (
    <ModalDialog
      open={asking !== null}
      onOpenChange={(open) => !open && setAsking(null)}
      title="Save changes?"
      description={`"${asking ?? ''}" has changes that are not in its project file yet.`}
      testId="close-window-dialog"
      footer={
        <>
          <Button disabled={busy} onClick={() => setAsking(null)}>
            Cancel
          </Button>
          <Button variant="outline" disabled={busy} onClick={() => void finish(false)}>
            Don't Save
          </Button>
          <Button variant="primary" disabled={busy} onClick={() => void finish(true)}>
            Save
          </Button>
        </>
      }
    />
  );
  return { requestClose, dialog };
}
