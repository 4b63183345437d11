// The system dialog for plan PDFs, and the toast a failed upload shows.
import { toast } from '../ui/toast';
import { fileNameOf } from '../project/pageNames';
import { dialog } from '../shell';
import type { UploadFile, UploadResult } from '../store/types';

export const PDF_FILTER = { name: 'PDF', extensions: ['pdf'] };

/** The PDFs the user chose, as {path, name}; empty when cancelled. */
export async function pickPdfs(): Promise<UploadFile[]> {
  const chosen = await dialog.open({ multiple: true, filters: [PDF_FILTER] });
  const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
  return paths.map((path) => ({ path, name: fileNameOf(path) }));
}

/** Adds the files not listed yet (by path). */
export function mergeFiles(list: readonly UploadFile[], more: readonly UploadFile[]): UploadFile[] {
  const seen = new Set(list.map((f) => f.path));
  return [...list, ...more.filter((f) => !seen.has(f.path) && seen.add(f.path))];
}

/** True when the upload went through; otherwise the user is told which file failed. */
export function reportUpload(result: UploadResult): boolean {
  if (result.ok) return true;
  toast.error(`Failed to add ${result.file || 'PDF'}`, { description: result.error });
  return false;
}
