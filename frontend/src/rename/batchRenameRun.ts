// The extraction of batch rename: the text in the box on every page of one PDF, one request at a
// time in page order, stopped for good when the dialog closes.
import { parsePageId } from '../project/pageIds';
import type { Project } from '../project/types';
import type { Region } from '../tools/types';
import { ViewState } from '../ui/ViewState';

export interface RenameView {
  extracting: boolean;
  /** 0..100 */
  progress: number;
  /** Page index to the name proposed or typed. */
  names: Record<number, string>;
  pageCount: number;
  pdfId: string | null;
}

export interface RenameDeps {
  invoke: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  state(): { currentProject: Project | null; currentPageId: string | null; batchRenameRegion: Region | null };
}

/** World units per PDF point of the box. */
const REGION_ZOOM = 3;
const IDLE: RenameView = { extracting: false, progress: 0, names: {}, pageCount: 0, pdfId: null };

export class BatchRenameRun extends ViewState<RenameView> {
  /** Raised by every start and cancel: a pass whose number is not the latest stops. */
  private pass = 0;
  /** The box the last pass read: each box is read once, found text or not. */
  private readFor: Region | null = null;

  constructor(private readonly deps: RenameDeps) {
    super(IDLE);
  }

  /** Reads every page once for the store's current box; nothing when that box was read already. */
  async start(): Promise<void> {
    const { currentProject: project, currentPageId, batchRenameRegion: region } = this.deps.state();
    if (!region || region === this.readFor) return;
    if (!project || !currentPageId) {
      console.log('[BatchRename] runExtraction skipped - missing data:', { project: !!project, currentPageId, region });
      return;
    }
    this.readFor = region;
    const shown = parsePageId(currentPageId);
    const documentId = shown?.documentId ?? currentPageId.split(':')[0];
    // The box was drawn on the page on screen: the core turns it onto pages turned otherwise.
    const drawn = shown ? { drawnPageIdx: shown.pageIndex } : {};
    const pdf = project.pdfs.find((p) => p.id === documentId);
    if (!pdf) {
      console.log('[BatchRename] PDF not found:', documentId);
      return;
    }
    const pass = ++this.pass;
    this.update({ extracting: true, progress: 0, names: {}, pageCount: pdf.pageCount, pdfId: pdf.id });
    for (let index = 0; index < pdf.pageCount; index++) {
      let text: unknown = null;
      try {
        text = await this.deps.invoke('extract_region_text', { id: pdf.id, pageIdx: index, x: region.x, y: region.y, width: region.width, height: region.height, zoom: REGION_ZOOM, ...drawn });
      } catch (error) {
        if (pass === this.pass) console.log(`[BatchRename] Failed to extract text for page ${index}:`, error);
      }
      if (pass !== this.pass) return;
      const names = typeof text === 'string' && text.trim() ? { ...this.state.names, [index]: text.trim() } : this.state.names;
      this.update({ names, progress: Math.round(((index + 1) / pdf.pageCount) * 100) });
    }
    this.update({ extracting: false });
  }

  /** A typed name: text replaces the page's name as typed, a blank entry removes it. */
  setName = (index: number, text: string): void => {
    const names = { ...this.state.names };
    if (text.trim()) names[index] = text;
    else delete names[index];
    this.update({ names });
  };

  /** The entries to apply, trimmed; blank ones left out. */
  readyNames(): Record<number, string> {
    return Object.fromEntries(
      Object.entries(this.state.names)
        .map(([i, n]) => [i, n.trim()] as const)
        .filter(([, n]) => n !== ''),
    );
  }

  /** The dialog closes: no further page is read and late replies are ignored. */
  cancel(): void {
    this.pass++;
    this.readFor = null;
    this.update(IDLE);
  }
}
