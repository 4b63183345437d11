// "Export PDF": which pages, and whether markups, area labels and the legend go on them.
import { useState } from 'react';
import { toast } from '../ui/toast';
import { dialog, invoke } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import type { ExportChoices } from './exportRequest';
import type { PageMode } from './pageRange';
import { PDF_EXPORT_FILTER, runExport } from './runExport';
import './export.css';

const PAGE_MODES: readonly { mode: PageMode; label: string }[] = [
  { mode: 'current', label: 'Current Page' },
  { mode: 'all', label: 'All Pages' },
  { mode: 'custom', label: 'Custom Range' },
];

export function Switch({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange(on: boolean): void; disabled?: boolean }) {
  return (
    <label className="kv-switch-row">
      <span>{label}</span>
      <button type="button" role="switch" aria-checked={checked} aria-label={label} disabled={disabled} className="kv-switch" onClick={() => onChange(!checked)}>
        <span className="kv-switch-thumb" />
      </button>
    </label>
  );
}

export function ExportDialog() {
  const open = useAppStore((s) => s.showExportDialog);
  const close = useAppStore((s) => s.closeExportDialog);
  // Kept while the window lives, so a second export starts from the last choices.
  const [choices, setChoices] = useState<ExportChoices>({ pageMode: 'current', rangeText: '', includeAnnotations: true, includeAreaLabels: true, overlayLegend: true });
  const [exporting, setExporting] = useState(false);
  const change = (patch: Partial<ExportChoices>) => setChoices((c) => ({ ...c, ...patch }));

  const start = async () => {
    setExporting(true);
    try {
      const outcome = await runExport(appStore.getState(), choices, {
        askOutput: (defaultPath) => dialog.save({ defaultPath, filters: [PDF_EXPORT_FILTER] }),
        invoke: (command, args) => invoke(command, args),
      });
      if (outcome.kind === 'written') {
        close();
        toast.success('Export successful!');
      } else if (outcome.kind === 'failed') {
        console.error('[Export] failed:', outcome.error);
        toast.error(`Export failed: ${outcome.error}`);
      }
    } finally {
      setExporting(false);
    }
  };

  return (
    <ModalDialog
      open={open}
      onOpenChange={(o) => !o && !exporting && close()}
      title="Export PDF"
      description="Write the chosen pages with their markups to a new PDF."
      testId="export-dialog"
      footer={
        <>
          <Button onClick={close} disabled={exporting}>
            Cancel
          </Button>
          <Button variant="primary" onClick={() => void start()} disabled={exporting}>
            {exporting && <span className="kv-inline-spinner" aria-hidden="true" />}
            Export
          </Button>
        </>
      }
    >
      <fieldset className="kv-export-pages">
        <legend>Pages</legend>
        {PAGE_MODES.map(({ mode, label }) => (
          <label key={mode} className="kv-radio-row">
            <input type="radio" name="export-pages" checked={choices.pageMode === mode} onChange={() => change({ pageMode: mode })} />
            {label}
            {mode === 'custom' && (
              <input
                className="kv-input kv-range-input"
                aria-label="Page range"
                placeholder="e.g. 1-5, 8"
                disabled={choices.pageMode !== 'custom'}
                value={choices.rangeText}
                onChange={(e) => change({ rangeText: e.target.value })}
              />
            )}
          </label>
        ))}
      </fieldset>
      <Switch label="Include Annotations" checked={choices.includeAnnotations} onChange={(on) => change({ includeAnnotations: on })} />
      <Switch label="Overlay Legend" checked={choices.overlayLegend} onChange={(on) => change({ overlayLegend: on })} />
      {choices.includeAnnotations && <Switch label="Include Area Labels" checked={choices.includeAreaLabels} onChange={(on) => change({ includeAreaLabels: on })} />}
    </ModalDialog>
  );
}
