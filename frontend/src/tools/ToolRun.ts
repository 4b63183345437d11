import { computeMeasurement } from '../geometry/measurement';
import type { Path } from '../geometry/types';
import { measuresNothing } from '../markups/markupEdits';
import type { MarkupData, MarkupProperties } from '../markups/types';
import { markupPageKey } from '../markups/types';
import { continuationCopy } from './continuation';
import type { DrawingTool, ToolHost, ToolRequest, ToolSnapshot } from './types';

/** Whether a shape written into a markup kept it or emptied it (and so deleted it). */
export type ShapeOutcome = 'kept' | 'deleted';

/**
 * The state one tool run shares between presses: the active markup, the markup the run draws
 * into. The drawing machines settle, extend and forget it through these methods; nothing here
 * keeps markup data, which the store owns.
 */
export class ToolRun {
  private activeId: string | null = null;

  constructor(readonly host: ToolHost) {}

  snapshot(): ToolSnapshot {
    return this.host.snapshot();
  }

  request(request: ToolRequest): void {
    this.host.request(request);
  }

  /** The active markup as the store holds it now; null when there is none or it was removed. */
  active(): MarkupData | null {
    if (this.activeId === null) return null;
    const markup = this.host.findMarkup(this.activeId);
    if (markup === null) this.activeId = null;
    return markup;
  }

  activeMarkupId(): string | null {
    return this.active()?.id ?? null;
  }

  adopt(id: string | null): void {
    this.activeId = id;
  }

  /**
   * Ends the run's hold on the active markup. One that never got a shape goes with it, so that a
   * click, or a tool change after one click, leaves no empty markup behind.
   */
  forget(): void {
    const markup = this.active();
    this.activeId = null;
    if (markup !== null && markup.paths.length === 0) this.request({ kind: 'deleteMarkup', id: markup.id });
  }

  stopRecording(): void {
    if (this.snapshot().recordingMarkupId !== null) this.request({ kind: 'setRecordingMarkupId', id: null });
  }

  isRecording(): boolean {
    return this.snapshot().recordingMarkupId !== null;
  }

  /**
   * The markup the tool's press draws into: the active one when it is on this page; a recording
   * continued onto this page; or a new markup with the tool's defaults, which becomes the
   * selection. Never null.
   */
  settle(tool: DrawingTool): MarkupData {
    const snap = this.snapshot();
    const page = snap.currentPageId;
    const active = this.active();
    if (active !== null && markupPageKey(active.pageId) !== page) {
      if (active.id === snap.recordingMarkupId && active.type === tool) return this.continueOnPage(active, page);
      if (active.id === snap.recordingMarkupId) this.stopRecording();
      this.forget();
    } else if (active !== null) {
      return active;
    }
    const recording = this.recordingMarkup();
    if (recording !== null && markupPageKey(recording.pageId) === page) {
      this.activeId = recording.id;
      return recording;
    }
    if (recording !== null && recording.type === tool) return this.continueOnPage(recording, page);
    const markup: MarkupData = {
      id: this.host.newId(),
      type: tool,
      paths: [],
      properties: structuredClone(snap.toolDefaults[tool]),
      pageId: page,
    };
    this.request({ kind: 'addMarkup', markup });
    this.request({ kind: 'setSelection', ids: [markup.id] });
    this.activeId = markup.id;
    return markup;
  }

  /**
   * Writes the markup's new paths with their measurement. An area, run or segment that then
   * measures nothing is deleted instead, the run forgets it and recording stops.
   */
  writeShape(markup: MarkupData, paths: Path[], properties: MarkupProperties = markup.properties): ShapeOutcome {
    const measured = computeMeasurement(paths, markup.type, properties);
    if (measuresNothing({ type: markup.type, properties: measured })) {
      this.request({ kind: 'deleteMarkup', id: markup.id });
      if (this.activeId === markup.id) this.activeId = null;
      if (this.snapshot().recordingMarkupId === markup.id) this.stopRecording();
      return 'deleted';
    }
    this.request({ kind: 'updateMarkup', id: markup.id, patch: { paths, properties: measured } });
    return 'kept';
  }

  private recordingMarkup(): MarkupData | null {
    const id = this.snapshot().recordingMarkupId;
    return id === null ? null : this.host.findMarkup(id);
  }

  private continueOnPage(recorded: MarkupData, page: string): MarkupData {
    const copy = continuationCopy(recorded, this.host.newId(), page);
    if (this.activeId !== null) this.forget();
    this.request({ kind: 'addMarkup', markup: copy });
    this.request({ kind: 'setRecordingMarkupId', id: copy.id });
    this.request({ kind: 'setSelection', ids: [copy.id] });
    this.activeId = copy.id;
    return copy;
  }
}
