// The drop area and the chosen files, shared by "Add Pages" and the new-project dialog.
import type { UploadFile } from '../store/types';
import { mergeFiles, pickPdfs } from './pickPdfs';

export function PdfFileList({ files, onChange, disabled }: { files: readonly UploadFile[]; onChange(files: UploadFile[]): void; disabled?: boolean }) {
  const add = async () => onChange(mergeFiles(files, await pickPdfs()));
  return (
    <>
      <button type="button" className="kv-drop-area" onClick={() => void add()} disabled={disabled}>
        <span className="kv-drop-title">Click to select PDF files</span>
        <span className="kv-drop-hint">Supports multiple files</span>
      </button>
      <ul className="kv-file-list">
        {files.map((f) => (
          <li key={f.path}>
            <span title={f.path}>{f.name}</span>
            <button type="button" aria-label={`Remove ${f.name}`} disabled={disabled} onClick={() => onChange(files.filter((x) => x.path !== f.path))}>
              ×
            </button>
          </li>
        ))}
      </ul>
    </>
  );
}
