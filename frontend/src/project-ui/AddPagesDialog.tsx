// "Add more pages": more PDFs for the open project.
import { useState } from 'react';
import { appStore } from '../store/appStore';
import type { UploadFile } from '../store/types';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';
import { PdfFileList } from './PdfFileList';
import { reportUpload } from './pickPdfs';

export function AddPagesDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const [files, setFiles] = useState<UploadFile[]>([]);
  const [adding, setAdding] = useState(false);
  const close = () => {
    setFiles([]);
    onClose();
  };
  const add = async () => {
    setAdding(true);
    try {
      const result = await appStore.getState().uploadPdfs(files.map((f) => ({ path: f.path, name: f.name || 'document.pdf' })));
      if (!reportUpload(result)) {
        console.error('Failed to add pages:', result);
        return;
      }
      close();
    } finally {
      setAdding(false);
    }
  };
  return (
    <ModalDialog
      open={open}
      onOpenChange={(o) => !o && !adding && close()}
      title="Add Pages"
      description="Select PDF drawings to add to this project."
      testId="add-pages-dialog"
      footer={
        <>
          <Button onClick={close} disabled={adding}>
            Cancel
          </Button>
          <Button variant="primary" disabled={adding || files.length === 0} onClick={() => void add()}>
            {adding ? 'Adding...' : `Add ${files.length} Files`}
          </Button>
        </>
      }
    >
      <PdfFileList files={files} onChange={setFiles} disabled={adding} />
    </ModalDialog>
  );
}
