// "Prepare Estimate/Quote": the company header, the job details, then the PDF or the workbook.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { toast } from '../ui/toast';
import { buildEstimateData, type EstimateCompany } from '../estimate-output/estimateData';
import { exportEstimateWorkbook } from '../estimate-output/estimateWorkbook';
import type { EstimateRow } from '../estimate/estimateRows';
import { Switch } from '../export/ExportDialog';
import { newUuid } from '../project/ids';
import type { JobInfo } from '../project/types';
import { dialog, fs, invoke, path } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { EMPTY_COMPANY, saveCompanyDefaults, startingCompany, taxRateOf } from './companyDefaults';
import { exportErrorMessage } from './exportErrors';
import { estimateFileName, newJobState } from './jobState';
import { commitPendingLogo, discardPendingLogo, importPendingLogo, isPendingLogo, type LogoFiles } from './pendingLogo';
import './estimates.css';

const LOGO_FILES: LogoFiles = {
  appDataDir: () => path.appDataDir(),
  exists: (p) => fs.exists(p),
  rename: (from, to) => fs.rename(from, to),
  remove: (p) => fs.remove(p),
  newId: newUuid,
};
const LOGO_FIELDS = ['logoPath', 'logoFileName', 'logoMimeType', 'logoWidth', 'logoHeight'] as const;

type Step = 'loading' | 1 | 2 | 3;

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="kv-wizard-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/**
 * The tax rate as typed: the field keeps its own text while it has the focus, since a text such as
 * "0.0" reads as 0, which the field shows empty, and would lose the digits typed so far.
 */
function TaxRateInput({ value, onChange }: { value: number; onChange(rate: number): void }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      className="kv-input"
      aria-label="Standard Tax Rate (%)"
      type="number"
      min={0}
      step={0.01}
      placeholder="e.g. 5.5"
      value={typed ?? (value ? String(value) : '')}
      onChange={(e) => {
        setTyped(e.target.value);
        onChange(taxRateOf(e.target.value));
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

function TextInput({ label, value, onChange, placeholder }: { label: string; value: string; onChange(v: string): void; placeholder?: string }) {
  return (
    <Field label={label}>
      <input className="kv-input" aria-label={label} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </Field>
  );
}

function LogoBox({ company, onAdd, onRemove, importing }: { company: EstimateCompany; onAdd(): void; onRemove(): void; importing: boolean }) {
  const [preview, setPreview] = useState<string | null>(null);
  useEffect(() => {
    setPreview(null);
    if (!company.logoPath) return;
    let url: string | null = null;
    let live = true;
    fs.readFile(company.logoPath).then(
      (bytes) => {
        if (!live) return;
        url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: company.logoMimeType || 'image/png' }));
        setPreview(url);
      },
      (error) => console.debug('[Estimate] logo preview unavailable:', error),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [company.logoPath, company.logoMimeType]);
  return (
    <div className="kv-logo-box" data-testid="company-logo" data-logo-path={company.logoPath ?? ''}>
      {preview && <img src={preview} alt="Company logo" className="kv-logo-preview" />}
      <div className="kv-logo-text">
        <span>{company.logoFileName || (company.logoPath ? 'company-logo.png' : 'No logo selected')}</span>
        <small>Copied into app storage for estimates.</small>
      </div>
      <Button onClick={onAdd} disabled={importing}>
        {company.logoPath ? 'Replace' : 'Add'}
      </Button>
      {company.logoPath && (
        <Button variant="ghost" aria-label="Remove company logo" onClick={onRemove} disabled={importing}>
          ✕
        </Button>
      )}
    </div>
  );
}

/** Whole pixel sizes, as the estimate PDF's reader takes them. */
function pdfCompany(company: EstimateCompany): EstimateCompany {
  const size = (n: number | undefined) => (n !== undefined && Number.isFinite(n) && n >= 0 ? Math.round(n) : undefined);
  return { ...company, logoWidth: size(company.logoWidth), logoHeight: size(company.logoHeight) };
}

export function EstimateWizard({ open, onClose, rows }: { open: boolean; onClose(): void; rows: readonly EstimateRow[] }) {
  const [step, setStep] = useState<Step>('loading');
  const [company, setCompany] = useState<EstimateCompany>({ ...EMPTY_COMPANY });
  const [job, setJob] = useState<JobInfo>(() => newJobState(undefined));
  const [saveDefault, setSaveDefault] = useState(true);
  const [exporting, setExporting] = useState(false);
  // An export or a logo import runs: the wizard stays open and step 1 waits for the import.
  const busy = useRef(false);
  const [importing, setImporting] = useState(false);
  const pendingLogos = useRef<string[]>([]);
  const setCompanyInfo = useAppStore((s) => s.setCompanyInfo);
  const setJobInfo = useAppStore((s) => s.setJobInfo);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setStep('loading');
    setSaveDefault(true);
    const s = appStore.getState();
    setJob(newJobState(s.currentProject?.jobInfo));
    void startingCompany((c, a) => invoke(c, a), s.preferences.companyInfo).then((start) => {
      if (!live) return;
      setCompany(start.company);
      setStep(start.step);
    });
    return () => {
      live = false;
    };
  }, [open]);

  const close = () => {
    if (busy.current) return;
    // Logos chosen but not saved as the default go with the wizard.
    const unused = pendingLogos.current;
    pendingLogos.current = [];
    const info = appStore.getState().preferences.companyInfo;
    if (info && unused.includes(info.logoPath as string)) {
      const kept = { ...info };
      for (const f of LOGO_FIELDS) delete kept[f];
      setCompanyInfo(kept);
    }
    for (const p of unused) void discardPendingLogo(LOGO_FILES, p);
    onClose();
  };

  const change = (patch: Partial<EstimateCompany>) => setCompany((c) => ({ ...c, ...patch }));
  const changeJob = (patch: Partial<JobInfo>) => setJob((j) => ({ ...j, ...patch }));

  const addLogo = async () => {
    if (busy.current) return;
    busy.current = true;
    setImporting(true);
    try {
      const chosen = await dialog.open({ title: 'Choose Company Logo', multiple: false, filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg', 'webp', 'bmp', 'gif'] }] });
      const source = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!source) return;
      const info = await importPendingLogo((c, a) => invoke(c, a), LOGO_FILES, source);
      pendingLogos.current.push(info.path);
      change({ logoPath: info.path, logoFileName: info.fileName, logoMimeType: info.mimeType, logoWidth: info.width, logoHeight: info.height });
      toast.success('Company logo added.');
    } catch (error) {
      toast.error(typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));
    } finally {
      busy.current = false;
      setImporting(false);
    }
  };
  const removeLogo = () => change({ logoPath: undefined, logoFileName: undefined, logoMimeType: undefined, logoWidth: undefined, logoHeight: undefined });

  const confirmCompany = async () => {
    let confirmed = company;
    if (saveDefault) {
      try {
        if (isPendingLogo(company.logoPath)) {
          const stored = await commitPendingLogo(LOGO_FILES, company.logoPath!);
          pendingLogos.current = pendingLogos.current.filter((p) => p !== company.logoPath);
          confirmed = { ...company, logoPath: stored };
          setCompany(confirmed);
        }
        await saveCompanyDefaults((c, a) => invoke(c, a), confirmed);
        toast.success('Business information saved as default.');
      } catch (error) {
        console.error('Failed to save defaults:', error);
      }
    }
    setCompanyInfo({ ...confirmed });
    setStep(2);
  };

  const runExport = async (format: 'pdf' | 'xlsx') => {
    if (busy.current) return;
    busy.current = true;
    setExporting(true);
    const toastId = toast.loading(format === 'pdf' ? 'Generating professional PDF...' : 'Generating Excel template...');
    try {
      const savePath = await dialog.save(
        format === 'pdf'
          ? { title: 'Save Professional Estimate', defaultPath: estimateFileName(job, 'pdf'), filters: [{ name: 'PDF Document', extensions: ['pdf'] }] }
          : { title: 'Save Excel Template', defaultPath: estimateFileName(job, 'xlsx'), filters: [{ name: 'Excel Workbook', extensions: ['xlsx'] }] },
      );
      if (!savePath) {
        toast.dismiss(toastId);
        return;
      }
      const data = buildEstimateData(rows, company, job);
      if (format === 'pdf') await invoke('generate_typst_estimate', { data: { ...data, company: pdfCompany(data.company) }, savePath });
      else await exportEstimateWorkbook(data, savePath);
      toast.success(format === 'pdf' ? 'Estimate PDF generated successfully!' : 'Excel estimate exported successfully!', { id: toastId });
      busy.current = false;
      setExporting(false);
      close();
    } catch (error) {
      console.error('Export failed:', error);
      toast.error(exportErrorMessage(error, format), { id: toastId });
    } finally {
      busy.current = false;
      setExporting(false);
    }
  };

  const titles = {
    loading: ['Loading Settings', 'Please wait while we prepare the estimate tools...'],
    1: ['Business Info', 'Setup your company header for all documents.'],
    2: ['Job Details', 'Specify pricing and client information.'],
    3: ['Export Estimate', 'Choose your preferred output format.'],
  } as const;
  const [title, description] = titles[step];

  const footer =
    step === 'loading' ? null : (
      <>
        {step === 1 ? (
          <Button onClick={close} disabled={importing}>
            Cancel
          </Button>
        ) : (
          <Button onClick={() => setStep(step === 3 ? 2 : 1)} disabled={exporting}>
            Back
          </Button>
        )}
        {step === 1 && (
          <Button variant="primary" disabled={company.name === '' || importing} onClick={() => void confirmCompany()}>
            Continue
          </Button>
        )}
        {step === 2 && (
          <Button
            variant="primary"
            onClick={() => {
              setJobInfo(job);
              setStep(3);
            }}
          >
            Continue
          </Button>
        )}
      </>
    );

  return (
    <ModalDialog open={open} onOpenChange={(o) => !o && close()} title={title} description={description} testId="estimate-wizard" footer={footer}>
      {step === 'loading' && <p className="kv-wizard-loading">Loading preferences...</p>}
      {step === 1 && (
        <div className="kv-wizard-grid">
          <TextInput label="Company Name" value={company.name} placeholder="Acme Construction LLC" onChange={(name) => change({ name })} />
          <Field label="Company Logo">
            <LogoBox company={company} onAdd={() => void addLogo()} onRemove={removeLogo} importing={importing} />
          </Field>
          <TextInput label="Address" value={company.address} placeholder="123 Main St" onChange={(address) => change({ address })} />
          <TextInput label="City" value={company.city} onChange={(city) => change({ city })} />
          <TextInput label="State" value={company.state} placeholder="NY" onChange={(state) => change({ state })} />
          <TextInput label="Zip" value={company.zip} placeholder="10001" onChange={(zip) => change({ zip })} />
          <TextInput label="Phone" value={company.phone} placeholder="555-0123" onChange={(phone) => change({ phone })} />
          <Field label="Standard Tax Rate (%)">
            <TaxRateInput value={company.taxPercent ?? 0} onChange={(taxPercent) => change({ taxPercent })} />
          </Field>
          <div className="kv-wizard-switch">
            <Switch label="Save as Default" checked={saveDefault} onChange={setSaveDefault} />
            <small>Keep this info for future estimates on this machine.</small>
          </div>
        </div>
      )}
      {step === 2 && (
        <div className="kv-wizard-grid">
          <TextInput label="Estimate #" value={job.estimateNumber} onChange={(estimateNumber) => changeJob({ estimateNumber })} />
          <Field label="Date">
            <input className="kv-input" aria-label="Date" type="date" value={job.date} onChange={(e) => changeJob({ date: e.target.value })} />
          </Field>
          <TextInput label="Client Name" value={job.clientName} placeholder="John Doe" onChange={(clientName) => changeJob({ clientName })} />
          <fieldset className="kv-wizard-block">
            <legend>Location Details</legend>
            <TextInput label="Street Address" value={job.clientAddress} onChange={(clientAddress) => changeJob({ clientAddress })} />
            <TextInput label="City" value={job.clientCity} onChange={(clientCity) => changeJob({ clientCity })} />
            <TextInput label="State" value={job.clientState} onChange={(clientState) => changeJob({ clientState })} />
            <TextInput label="Zip" value={job.clientZip} onChange={(clientZip) => changeJob({ clientZip })} />
          </fieldset>
          <TextInput label="Project Description" value={job.description} placeholder="e.g., Interior Painting & Refinishing" onChange={(description) => changeJob({ description })} />
          <TextInput label="Valid For" value={job.validFor ?? ''} placeholder="Valid for 30 days" onChange={(validFor) => changeJob({ validFor })} />
          <Field label="Notes">
            <textarea className="kv-input" aria-label="Notes" value={job.notes ?? ''} placeholder="Thank you for the opportunity..." onChange={(e) => changeJob({ notes: e.target.value })} />
          </Field>
          <Switch label="Include Tax" checked={job.includeTax === true} onChange={(includeTax) => changeJob({ includeTax })} />
          <Switch label="Include Sub-items" checked={job.includeSubItems === true} onChange={(includeSubItems) => changeJob({ includeSubItems })} />
        </div>
      )}
      {step === 3 && (
        <div className="kv-wizard-exports">
          <button type="button" className="kv-export-choice" disabled={exporting} onClick={() => void runExport('pdf')}>
            <strong>Export Professional PDF</strong>
            <span className="kv-tag">Best Quality</span>
          </button>
          <button type="button" className="kv-export-choice" disabled={exporting} onClick={() => void runExport('xlsx')}>
            <strong>Export Excel Template</strong>
            <span className="kv-tag">For Manual Edits</span>
          </button>
        </div>
      )}
    </ModalDialog>
  );
}
