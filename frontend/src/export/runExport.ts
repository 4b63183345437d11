// One export from start to end: plan, ask for the output file, refuse an open PDF, write.
import { proposedFileName } from '../project/proposedFileName';
import type { AppState } from '../store/types';
import { planExport, refusedOutput, type ExportChoices } from './exportRequest';

export const PDF_EXPORT_FILTER = { name: 'PDF', extensions: ['pdf'] };

export interface ExportDeps {
  /** The chosen output path, or null when the save dialog was cancelled. */
  askOutput(defaultName: string): Promise<string | null>;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export type ExportOutcome = { kind: 'written'; path: string } | { kind: 'cancelled' } | { kind: 'failed'; error: string };

/** A native failure arrives as its finished message text and is shown as it is; anything else is
 * a fault of this side whose own text ("Cannot read properties of undefined") means nothing to
 * the user: it goes to the log and the user reads a plain sentence. */
function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  console.error('[Export] unexpected failure:', error);
  return 'Something went wrong while preparing the export (details are in the log).';
}

export async function runExport(state: AppState, choices: ExportChoices, deps: ExportDeps): Promise<ExportOutcome> {
  const project = state.currentProject;
  if (!project) return { kind: 'cancelled' };
  try {
    const output = await deps.askOutput(proposedFileName(project.name, '_Export.pdf'));
    if (!output) return { kind: 'cancelled' };
    const planned = planExport(project, state.currentPageId, choices, (pageId) => state.getPageScale(pageId).pixelsPerFoot, state.preferences.measurementSystem);
    if (!planned.ok) return { kind: 'failed', error: planned.error };
    const refused = refusedOutput(output, planned.value.sourcePath, project);
    if (refused) return { kind: 'failed', error: refused };
    await deps.invoke('export_pdf', { ...planned.value, outputPath: output });
    return { kind: 'written', path: output };
  } catch (error) {
    return { kind: 'failed', error: errorText(error) };
  }
}
