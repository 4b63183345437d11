// The two-step dialog that names a new project and chooses its first PDFs.
import { useEffect, useRef, useState } from 'react';
import { appStore, useAppStore } from '../store/appStore';
import type { UploadFile } from '../store/types';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { useFieldTakesTyping } from '../ui/typeAhead';
import { PdfFileList } from './PdfFileList';
import { reportUpload } from './pickPdfs';

type Step = 'name' | 'files';

export function NewProjectDialog() {
  const open = useAppStore((s) => s.showNewProjectWizard);
  const setOpen = useAppStore((s) => s.setShowNewProjectWizard);
  const [step, setStep] = useState<Step>('name');
  const [name, setName] = useState('');
  const [files, setFiles] = useState<UploadFile[]>([]);
  const [busy, setBusy] = useState(false);
  // A create that failed at its PDFs is tried again on the project it made, not on another one.
  const made = useRef<string | null>(null);
  const nameField = useFieldTakesTyping();

  // Emptied as it closes rather than as it opens: keys typed while it opens are already in its field.
  useEffect(() => {
    if (open) return;
    setStep('name');
    setName('');
    setFiles([]);
    setBusy(false);
    made.current = null;
  }, [open]);

  const create = async () => {
    setBusy(true);
    try {
      const s = appStore.getState();
      if (made.current === null || s.currentProject?.id !== made.current) made.current = s.createProject(name.trim()).id;
      if (files.length > 0 && !reportUpload(await s.uploadPdfs(files))) return;
      await s.saveProjectAs();
      s.setShowNewProjectWizard(false);
      s.setShowWelcomeModal(false);
    } catch (error) {
      console.error('Failed to create project:', error);
    } finally {
      setBusy(false);
    }
  };

  const trimmed = name.trim();

  if (step === 'name')
    return (
      <ModalDialog
        open={open}
        onOpenChange={setOpen}
        title="Create New Project"
        description="Enter a name for your new takeoff project."
        testId="new-project-dialog"
        footer={
          <>
            <Button onClick={() => setOpen(false)}>Cancel</Button>
            <Button variant="primary" disabled={!trimmed} onClick={() => setStep('files')}>
              Next
            </Button>
          </>
        }
      >
        <input
          ref={nameField}
          className="kv-input"
          aria-label="Project name"
          placeholder="e.g. Residential Complex B"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && trimmed && setStep('files')}
        />
      </ModalDialog>
    );
  return (
    <ModalDialog
      open={open}
      onOpenChange={setOpen}
      title="Add Documents"
      description="Select PDF drawings to include in this project."
      testId="new-project-dialog"
      footer={
        <>
          <Button onClick={() => setStep('name')} disabled={busy}>
            Back
          </Button>
          <Button variant="primary" disabled={busy} onClick={create}>
            {busy ? 'Creating...' : files.length > 0 ? `Create with ${files.length} Files` : 'Skip & Create'}
          </Button>
        </>
      }
    >
      <PdfFileList files={files} onChange={setFiles} disabled={busy} />
    </ModalDialog>
  );
}
