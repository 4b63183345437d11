// Batch page rename: the prompt for the box, then the dialog that reads every page's text in it
// and lets the user review the names before they are applied.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { pageDisplayName } from '../project/pageIds';
import { invoke } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { FloatingPrompt } from '../ui/FloatingPrompt';
import { ModalDialog } from '../ui/ModalDialog';
import { BatchRenameRun } from './batchRenameRun';
import './rename.css';

export function BatchRenameDialog() {
  const active = useAppStore((s) => s.isBatchRenameActive);
  const region = useAppStore((s) => s.batchRenameRegion);
  const project = useAppStore((s) => s.currentProject);
  const run = useMemo(() => new BatchRenameRun({ invoke, state: () => appStore.getState() }), []);
  const view = useSyncExternalStore(run.subscribe, () => run.state);

  useEffect(() => {
    if (active && region) void run.start();
  }, [active, region, run]);
  // Turned off from elsewhere (another tool, auto-count): the running pass stops too.
  useEffect(() => {
    if (!active) run.cancel();
  }, [active, run]);

  if (!active) return null;
  const close = () => {
    run.cancel();
    appStore.getState().setIsBatchRenameActive(false);
  };
  if (!region) {
    return <FloatingPrompt title="Select Rename Region" note="Draw a box around a title or sheet number" onCancel={close} testId="batch-rename-prompt" />;
  }
  const ready = Object.keys(run.readyNames()).length;
  const apply = () => {
    if (view.pdfId) appStore.getState().batchRenamePages(view.pdfId, run.readyNames());
    close();
  };
  return (
    <ModalDialog
      open
      onOpenChange={(open) => !open && close()}
      title="Batch Page Rename"
      description="Automatically rename pages by extracting text from a selected area."
      testId="batch-rename-dialog"
      footer={
        <>
          <Button onClick={close}>Cancel</Button>
          <Button variant="primary" disabled={view.extracting || ready === 0} onClick={apply}>
            {view.extracting ? 'Processing...' : `Apply ${ready} Names`}
          </Button>
        </>
      }
    >
      <div className="kv-rename-stats">
        <div>
          <div className="kv-rename-label">Extraction Progress</div>
          <div className="kv-rename-bar-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={view.progress}>
            <div className="kv-rename-bar-fill" style={{ width: `${view.progress}%` }} />
          </div>
          <span data-testid="batch-rename-progress">{view.progress}%</span>
        </div>
        <div>
          <div className="kv-rename-label">Names Ready</div>
          <span data-testid="batch-rename-ready">
            {ready} / {view.pageCount}
          </span>
        </div>
      </div>
      <div className="kv-rename-table-wrap">
        <table className="kv-rename-table">
          <thead>
            <tr>
              <th>Page</th>
              <th>Current Name</th>
              <th>New Name</th>
              <th>Status</th>
            </tr>
          </thead>
          <tbody>
            {Array.from({ length: view.pageCount }, (_, i) => {
              const name = view.names[i] ?? '';
              return (
                <tr key={i}>
                  <td>{i + 1}</td>
                  <td>{project && view.pdfId ? pageDisplayName(project, view.pdfId, i) : `Page ${i + 1}`}</td>
                  <td>
                    <input
                      className="kv-input"
                      placeholder="No text found"
                      aria-label={`New name for page ${i + 1}`}
                      disabled={view.extracting}
                      value={name}
                      onChange={(e) => run.setName(i, e.target.value)}
                    />
                  </td>
                  <td>{name.trim() ? 'Ready' : 'Skip'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <p className="kv-rename-note">extracted text is trimmed and normalized. empty pages will keep their current names.</p>
    </ModalDialog>
  );
}
