// Brings the native side up to date with a project becoming current: its whole markup set in
// the native store, every PDF opened under its id, stuck text extraction marked failed.
import { openPdf } from '../canvas/firstPageBox';
import type { Project } from '../project/types';
import type { StoreDeps } from './types';

export interface HydrationResult {
  /** The project with stuck extraction marked failed (the same object when nothing changed). */
  project: Project;
  /** PDFs whose source could not be opened: missing path or failed `open_file`. */
  unopened: string[];
}

/**
 * Always replaces the native markup set, empty or not, so that the markups of the project shown
 * before never linger there. Per-document failures are logged; it never rejects.
 */
export async function hydrateNativeSide(project: Project, deps: Pick<StoreDeps, 'invoke' | 'markupSync'>): Promise<HydrationResult> {
  console.log('[Store] Hydrating backend for project:', project.name);
  deps.markupSync.bulkLoad(project.markups).then(
    (count) => console.log(`[R-Tree] Bulk loaded ${count} markups`),
    (error) => console.warn('[R-Tree] Bulk load failed:', error),
  );
  let pdfs = project.pdfs;
  const unopened: string[] = [];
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
    if (pdf.ingestionStatus === 'processing') {
      console.warn(`[Ingestion] Startup found stuck ingestion for ${pdf.name}; marking failed`);
      pdfs = pdfs.map((p) => (p.id === pdf.id ? { ...p, ingestionStatus: 'failed' } : p));
    } else if (pdf.ingestionStatus === 'failed') {
      console.warn(`[Ingestion] Skipping failed ingestion retry on startup for ${pdf.name}`);
    }
  }
  return { project: pdfs === project.pdfs ? project : { ...project, pdfs }, unopened };
}
