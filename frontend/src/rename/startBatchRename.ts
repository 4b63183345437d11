// The page list's "Batch rename pages" for one PDF: its first page comes on screen when another
// PDF's page is there, then the box is asked for.
import { pageIdOf, parsePageId } from '../project/pageIds';
import type { AppState } from '../store/types';

export function startBatchRename(state: () => AppState, pdfId: string): void {
  const s = state();
  if (!s.currentProject?.pdfs.some((p) => p.id === pdfId)) return;
  const current = s.currentPageId === null ? null : parsePageId(s.currentPageId);
  if (current?.documentId !== pdfId) s.setCurrentPageId(pageIdOf(pdfId, 0));
  state().setIsBatchRenameActive(true);
}
