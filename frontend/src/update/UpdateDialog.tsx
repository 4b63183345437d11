// The dialog of a critical update: it covers the application until the update is installed.
import { useSyncExternalStore } from 'react';
import { process } from '../shell';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';
import { ModalDialog } from '../ui/ModalDialog';
import type { UpdateFlow } from './UpdateFlow';
import { downloadPercent, downloadSizes, isCriticalNotes, shownNotes } from './updateText';
import './update.css';

export function UpdateDialog({ flow }: { flow: UpdateFlow }) {
  const s = useSyncExternalStore(
    (l) => flow.subscribe(l),
    () => flow.state,
  );
  if (!s.update || !isCriticalNotes(s.update.body)) return null;
  const notes = shownNotes(s.update.body);
  const busy = s.status === 'downloading' || s.status === 'installing';
  const showProgress = busy && s.progress.total > 0;
  const label = s.status === 'downloading' ? 'Downloading...' : s.status === 'installing' ? 'Installing...' : 'Update Now';
  const percent = downloadPercent(s.progress);
  return (
    <ModalDialog
      open
      onOpenChange={() => {}}
      testId="update-dialog"
      title="Update Available"
      description={
        <span className="kv-update-lead">
          <Icon name="info" size={16} /> A new version of Korvanel is available ({s.update.version}).
        </span>
      }
      footer={
        <>
          {s.status === 'error' && !s.downloaded && (
            <Button variant="ghost" onClick={() => void process.exit(0)}>
              Quit
            </Button>
          )}
          <Button variant="primary" disabled={busy} onClick={() => void flow.installAndRelaunch()}>
            {label}
          </Button>
        </>
      }
    >
      {notes && (
        <div className="kv-update-notes">
          <div className="kv-update-notes-title">Updates:</div>
          <div className="kv-update-notes-text">{notes}</div>
        </div>
      )}
      <p>This is a critical update. You must update to continue using the application.</p>
      {showProgress && (
        <div className="kv-update-progress">
          <div className="kv-update-bar">
            <div className="kv-update-bar-fill" style={{ width: `${percent}%` }} />
          </div>
          <span>
            {percent}% ({downloadSizes(s.progress)})
          </span>
        </div>
      )}
    </ModalDialog>
  );
}
