// A project the user leaves (another opened, a new one made, the current one deleted) has its
// documents closed on the native side: each holds a MuPDF document, its file and a file watch, a
// few megabytes for a large plan set, so a day of switching projects would grow without bound.
// Kept open: the documents a project now current or being loaded lists (two projects may share
// one) and those a viewer window still draws from; these are tried again at the next project left.
import { closePdfs, opensInFlight } from '../canvas/firstPageBox';
import type { Project } from '../project/types';
import { hydrationsInFlight } from './hydrateNativeSide';
import type { Invoke } from './MarkupIndexSync';

export interface LeftDocumentDeps {
  invoke: Invoke;
  /** The documents of the current project and of those being loaded. */
  wanted: () => Set<string>;
  /** The documents open viewer windows draw from. */
  viewerDocuments: () => Promise<Set<string>>;
}

export function createLeftDocumentCloser(deps: LeftDocumentDeps) {
  const held = new Set<string>();
  /** Closes what `left` opened once its opening is over, but for what is still used. */
  return async function leave(left: Pick<Project, 'id' | 'pdfs'>): Promise<void> {
    const candidates = new Set([...held, ...left.pdfs.map((p) => p.id)]);
    held.clear();
    // A hydration or open still under way would register its document after the close.
    await hydrationsInFlight.settled([left.id]);
    await opensInFlight.settled(candidates);
    const inUse = deps.wanted();
    let viewers = new Set<string>();
    try {
      viewers = await deps.viewerDocuments();
    } catch (error) {
      console.warn('[Store] Viewer windows unknown; their documents stay open:', error);
      for (const id of candidates) held.add(id);
      return;
    }
    const ids: string[] = [];
    for (const id of candidates) {
      if (inUse.has(id)) continue;
      if (viewers.has(id) || opensInFlight.has(id)) held.add(id);
      else ids.push(id);
    }
    if (ids.length === 0) return;
    try {
      await closePdfs(deps.invoke, ids);
    } catch (error) {
      console.warn('[Store] Closing the documents of a project left failed:', error);
    }
  };
}
