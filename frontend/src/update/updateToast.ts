// The one toast of a non-critical update for each state of the flow.
import type { UpdateFlowState } from './UpdateFlow';
import { downloadPercent, downloadSizes, isCriticalNotes } from './updateText';

export const UPDATE_TOAST_ID = 'app-update';

export type UpdateToast =
  | { kind: 'loading'; title: string }
  | { kind: 'success'; title: string; description: string; action: 'Relaunch now' }
  | { kind: 'error'; title: string };

/** Null while no update is present, while it is critical (the dialog shows it) and while idle. */
export function updateToast(s: UpdateFlowState): UpdateToast | null {
  if (!s.update || isCriticalNotes(s.update.body)) return null;
  const v = s.update.version;
  switch (s.status) {
    case 'downloading':
      return { kind: 'loading', title: `Downloading update v${v}… ${downloadPercent(s.progress)}% (${downloadSizes(s.progress)})` };
    case 'ready':
      return { kind: 'success', title: `Update v${v} ready`, description: 'Relaunch to finish installing.', action: 'Relaunch now' };
    case 'installing':
      return { kind: 'loading', title: 'Installing & relaunching…' };
    case 'error':
      return { kind: 'error', title: 'Update failed' };
    default:
      return null;
  }
}
