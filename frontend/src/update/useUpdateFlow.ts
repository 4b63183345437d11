// Runs the update flow of the main window: the check at mount, the download, and its toasts.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { toast } from '../ui/toast';
import { projectPersistence } from '../store/appStore';
import { process, transport, updater } from '../shell';
import { UpdateFlow } from './UpdateFlow';
import { UPDATE_TOAST_ID, updateToast } from './updateToast';

function newFlow(): UpdateFlow {
  return new UpdateFlow({
    check: updater.check,
    download: updater.download,
    install: updater.install,
    beforeRelaunch: () => projectPersistence.flush(),
    relaunch: process.relaunch,
  });
}

/** Only the main window checks and installs; page viewers never replace the application. */
export function useUpdateFlow(): UpdateFlow | null {
  const [flow] = useState(() => (transport().label === 'main' ? newFlow() : null));
  const current = () => flow?.state ?? null;
  const state = useSyncExternalStore((l) => flow?.subscribe(l) ?? (() => {}), current, current);

  useEffect(() => {
    void flow?.start();
  }, [flow]);

  useEffect(() => {
    if (!state) return;
    const t = updateToast(state);
    if (!t) return;
    const options = { id: UPDATE_TOAST_ID, duration: Infinity };
    if (t.kind === 'loading') toast.loading(t.title, options);
    else if (t.kind === 'error') toast.error(t.title, { id: UPDATE_TOAST_ID });
    else
      toast.success(t.title, {
        ...options,
        description: t.description,
        action: { label: t.action, onClick: () => void flow?.installAndRelaunch() },
      });
  }, [flow, state]);

  return flow;
}
