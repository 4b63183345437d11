// Batch page rename: the prompt for the box, then the dialog that reads every page's text in it
// and lets the user review the names before they are applied.
import { memo, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { pageDisplayName } from '../project/pageIds';
import { invoke } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { FloatingPrompt } from '../ui/FloatingPrompt';
import { ModalDialog } from '../ui/ModalDialog';
import { throttled } from '../ui/ViewState';
import { BatchRenameRun } from './batchRenameRun';
import './rename.css';

/** Rows are this tall (the style sheet holds them to it); only those near the scrolled view are drawn. */
const ROW_HEIGHT = 34;
const TABLE_HEIGHT = 360;
const SPARE_ROWS = 8;

function visibleRows(scrollTop: number, count: number): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - SPARE_ROWS);
  return { first, last: Math.min(count, first + Math.ceil(TABLE_HEIGHT / ROW_HEIGHT) + 2 * SPARE_ROWS) };
}

interface NameRowProps {
  index: number;
  currentName: string;
  name: string;
  disabled: boolean;
  onChange(index: number, text: string): void;
}

/** One page's row; redrawn only when its own name changes, not for every page read. */
const NameRow = memo(function NameRow({ index, currentName, name, disabled, onChange }: NameRowProps) {
  return (
    <tr>
      <td>{index + 1}</td>
      <td>{currentName}</td>
      <td>
        <input
          className="kv-input"
          placeholder="No text found"
          aria-label={`New name for page ${index + 1}`}
          disabled={disabled}
          value={name}
          onChange={(e) => onChange(index, e.target.value)}
        />
      </td>
      <td>{name.trim() ? 'Ready' : 'Skip'}</td>
    </tr>
  );
});

export function BatchRenameDialog() {
  const active = useAppStore((s) => s.isBatchRenameActive);
  const region = useAppStore((s) => s.batchRenameRegion);
  const project = useAppStore((s) => s.currentProject);
  const run = useMemo(() => new BatchRenameRun({ invoke, state: () => appStore.getState() }), []);
  // Progress and names redraw ten times a second: a redraw per page would slow the reading down.
  const subscribe = useMemo(() => throttled(run.subscribe, 100, () => run.state.extracting), [run]);
  const view = useSyncExternalStore(subscribe, () => run.state);
  const [scrollTop, setScrollTop] = useState(0);
  const rows = visibleRows(scrollTop, view.pageCount);

  useEffect(() => {
    if (active && region) void run.start();
  }, [active, region, run]);
  // Turned off from elsewhere (another tool, auto-count) or gone with the project: the running pass stops too.
  useEffect(() => {
    if (!active) run.cancel();
  }, [active, run]);
  useEffect(() => () => run.cancel(), [run]);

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
      <div className="kv-rename-table-wrap" onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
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
            {rows.first > 0 && <tr style={{ height: rows.first * ROW_HEIGHT }} aria-hidden="true" />}
            {Array.from({ length: rows.last - rows.first }, (_, k) => {
              const i = rows.first + k;
              return (
                <NameRow
                  key={i}
                  index={i}
                  currentName={project && view.pdfId ? pageDisplayName(project, view.pdfId, i) : `Page ${i + 1}`}
                  name={view.names[i] ?? ''}
                  disabled={view.extracting}
                  onChange={run.setName}
                />
              );
            })}
            {rows.last < view.pageCount && <tr style={{ height: (view.pageCount - rows.last) * ROW_HEIGHT }} aria-hidden="true" />}
          </tbody>
        </table>
      </div>
      <p className="kv-rename-note">extracted text is trimmed and normalized. empty pages will keep their current names.</p>
    </ModalDialog>
  );
}
