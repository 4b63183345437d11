// Brings the native side up to date with a project becoming current: its whole markup set in
// the native store, every PDF opened under its id, and the PDFs whose text extraction was cut
// short (the application quit or crashed while it ran) listed for resuming.
import { openPdf } from '../canvas/firstPageBox';
import type { Project } from '../project/types';
import { InFlight } from './inFlight';
import type { StoreDeps } from './types';

/** Hydrations under way by project id: a project left meanwhile has its documents closed after. */
export const hydrationsInFlight = new InFlight();

export interface HydrationResult {
  project: Project;
  /** PDFs whose source could not be opened: missing path or failed `open_file`. */
  unopened: string[];
  /**
   * PDFs whose text extraction never finished: still "processing" when the project was stored, or,
   * opened from a project file (which keeps no status), with an extraction the native side saw cut short.
   */
  interrupted: string[];
}

/** Whether the native side holds the pages of an extraction of the PDF that never finished; false when it cannot tell. */
async function extractionCutShort(invoke: StoreDeps['invoke'], id: string): Promise<boolean> {
  try {
    return (await invoke<boolean>('ingestion_interrupted', { id })) === true;
  } catch (error) {
    console.warn(`[Ingestion] Could not ask about an unfinished extraction of ${id}:`, error);
    return false;
  }
}

/**
 * Always replaces the native markup set, empty or not, so that the markups of the project shown
 * before never linger there. Per-document failures are logged; it never rejects.
 */
export function hydrateNativeSide(project: Project, deps: Pick<StoreDeps, 'invoke' | 'markupSync'>): Promise<HydrationResult> {
  return hydrationsInFlight.track(project.id, hydrate(project, deps));
}

async function hydrate(project: Project, deps: Pick<StoreDeps, 'invoke' | 'markupSync'>): Promise<HydrationResult> {
  console.log('[Store] Hydrating backend for project:', project.name);
  deps.markupSync.bulkLoad(project.markups).then(
    (count) => console.log(`[R-Tree] Bulk loaded ${count} markups`),
    (error) => console.warn('[R-Tree] Bulk load failed:', error),
  );
  const unopened: string[] = [];
  const interrupted: string[] = [];
  for (const pdf of project.pdfs) {
    if (!pdf.path) {
      console.warn(`[Store] PDF ${pdf.name} (${pdf.id}) is missing path. Cannot re-hydrate.`);
      unopened.push(pdf.id);
      continue;
    }
    console.log(`[Store] Re-opening PDF: ${pdf.name} (${pdf.id})`);
    try {
      await openPdf(deps.invoke, pdf.id, pdf.path);
    } catch (error) {
      console.error(`[Store] Failed to re-open PDF ${pdf.name}:`, error);
      unopened.push(pdf.id);
    }
    // An extraction still "processing" was cut short: the native side kept the pages it had read,
    // so extracting again reads only the rest. One that failed stays failed. A project file keeps
    // no status, so for its PDFs the native side tells whether an extraction was cut short.
    if (pdf.ingestionStatus === 'processing' || (pdf.ingestionStatus === undefined && (await extractionCutShort(deps.invoke, pdf.id)))) {
      console.warn(`[Ingestion] Startup found unfinished ingestion for ${pdf.name}; resuming`);
      interrupted.push(pdf.id);
    } else if (pdf.ingestionStatus === 'failed') {
      console.warn(`[Ingestion] Skipping failed ingestion retry on startup for ${pdf.name}`);
    }
  }
  return { project, unopened, interrupted };
}
