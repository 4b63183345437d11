import type { Point } from '../../geometry/types';
import { findMarkup } from '../../markups/lookup';
import { applyMarkupPatch } from '../../markups/markupEdits';
import { buildToolDefaults } from '../../markups/toolDefaults';
import type { MarkupData, MarkupsByPage } from '../../markups/types';
import { markupPageKey } from '../../markups/types';
import { createProject } from '../../project/newProject';
import type { Project } from '../../project/types';
import { PointerRouter } from '../PointerRouter';
import type { PointerInput } from '../PointerRouter';
import { ToolController } from '../ToolController';
import { cancelCutoutChange, setActiveToolChange, TOOL_RUN_START } from '../toolSelection';
import type { ToolSelectionChange, ToolSelectionState } from '../toolSelection';
import type { ActiveTool, DrawingPreview, ToolHost, ToolRequest, ToolSnapshot } from '../types';

export const PAGE_A = 'doc:0';
export const PAGE_B = 'doc:1';

const ARCH_QUARTER = { id: 'arch-1-4', name: '1/4" = 1\'0"', category: 'architectural' as const, pixelsPerFoot: 54, displayUnit: 'ft' as const };

/**
 * A store in memory that applies the tools' requests the way the application's store does, so
 * tests can read the markups that result. Both pages have a scale unless a test removes it.
 */
export class FakeStore implements ToolHost {
  project: Project;
  ui: ToolSnapshot & ToolSelectionState;
  requests: ToolRequest[] = [];
  previews: (DrawingPreview | null)[] = [];
  private ids = 0;

  constructor() {
    this.project = { ...createProject('Test', '2026-01-01T00:00:00.000Z', 'p'), pageMetadata: { [PAGE_A]: { scale: ARCH_QUARTER }, [PAGE_B]: { scale: ARCH_QUARTER } } };
    this.ui = {
      activeTool: 'select',
      lastActiveTool: 'select',
      currentPageId: PAGE_A,
      toolDefaults: buildToolDefaults('imperial'),
      ...TOOL_RUN_START,
      autoCountCandidates: [],
      cutoutParentId: null,
      isCuttingOut: false,
      isCalibrating: false,
      selectedMarkupIds: [],
      snapEnabled: true,
      comparing: false,
      readOnly: false,
      showScaleRequiredWarning: false,
    };
  }

  get markups(): MarkupsByPage {
    return this.project.markups;
  }

  all(): MarkupData[] {
    return Object.values(this.markups).flat();
  }

  add(markup: MarkupData): void {
    const key = markupPageKey(markup.pageId);
    this.project = { ...this.project, markups: { ...this.markups, [key]: [...(this.markups[key] ?? []), markup] } };
  }

  apply(change: ToolSelectionChange): void {
    this.ui = { ...this.ui, ...change.state };
    if (change.selection) this.ui.selectedMarkupIds = change.selection;
  }

  snapshot(): ToolSnapshot {
    return { ...this.ui };
  }

  findMarkup(id: string): MarkupData | null {
    const at = findMarkup(this.markups, this.ui.currentPageId, id);
    return at === null ? null : this.markups[at.pageId][at.index];
  }

  pageMarkups(pageId: string): readonly MarkupData[] {
    return this.markups[pageId] ?? [];
  }

  showPreview(preview: DrawingPreview | null): void {
    this.previews.push(preview);
  }

  newId(): string {
    return `id${++this.ids}`;
  }

  request(request: ToolRequest): void {
    this.requests.push(request);
    switch (request.kind) {
      case 'addMarkup':
        return this.add(request.markup);
      case 'updateMarkup':
        return this.replace(request.id, (m) => {
          const edit = applyMarkupPatch(m, request.patch);
          return edit.kind === 'replace' ? edit.markup : null;
        });
      case 'deleteMarkup':
        return this.replace(request.id, () => null);
      case 'setSelection':
        this.ui.selectedMarkupIds = request.ids;
        return;
      case 'setActiveTool':
        return this.apply(setActiveToolChange(this.ui, request.tool, this.project, this.ui.currentPageId));
      case 'setRecordingMarkupId':
        this.ui.recordingMarkupId = request.id;
        return;
      case 'cancelCutout':
        return this.apply(cancelCutoutChange());
      case 'setBatchRenameRegion':
        this.ui.batchRenameRegion = request.region;
        return;
      case 'setAutoCountRegion':
        this.ui.autoCountRegion = request.region;
        return;
      default:
        return;
    }
  }

  private replace(id: string, change: (markup: MarkupData) => MarkupData | null): void {
    const at = findMarkup(this.markups, this.ui.currentPageId, id);
    if (at === null) return;
    const list = [...this.markups[at.pageId]];
    const next = change(list[at.index]);
    if (next === null) list.splice(at.index, 1);
    else list[at.index] = next;
    this.project = { ...this.project, markups: { ...this.markups, [at.pageId]: list } };
  }
}

export interface Gesture {
  shift?: boolean;
  alt?: boolean;
  button?: number;
  /** The press's click count: 2 for the second press of a double-click. */
  clicks?: number;
}

/**
 * A canvas with the identity view: screen points are world points. `viewScale` alone changes the
 * zoom the tools are told of (their pixel thresholds); `setView` moves the view itself.
 */
export class Canvas {
  readonly store = new FakeStore();
  readonly tools = new ToolController(this.store);
  panned: Point[] = [];
  viewScale = 1;
  private view = { scale: 1, x: 0, y: 0 };
  readonly router = new PointerRouter(
    this.store,
    this.tools,
    { toWorld: (p) => ({ x: (p.x - this.view.x) / this.view.scale, y: (p.y - this.view.y) / this.view.scale }), scale: () => this.viewScale },
    { pan: { start: (p) => void this.panned.push(p), move: () => false, end: () => false } },
  );

  /** Screen = world * scale + (x, y) from now on. */
  setView(view: { scale: number; x: number; y: number }): void {
    this.view = { ...view };
    this.viewScale = view.scale;
  }

  /** Picks a tool the way the top bar does, then tells the canvas as the store's subscription would. */
  pick(tool: ActiveTool): void {
    this.store.apply(setActiveToolChange(this.store.ui, tool, this.store.project, this.store.ui.currentPageId));
    this.tools.toolChanged();
  }

  click(x: number, y: number, gesture: Gesture = {}): void {
    const input = this.input(x, y, gesture);
    this.router.move(input);
    this.router.down(input);
    this.router.up(input);
  }

  drag(from: Point, to: Point, gesture: Gesture = {}): void {
    this.router.move(this.input(from.x, from.y, gesture));
    this.router.down(this.input(from.x, from.y, gesture));
    const steps = 4;
    for (let i = 1; i <= steps; i++) {
      this.router.move(this.input(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps, gesture));
    }
    this.router.up(this.input(to.x, to.y, gesture));
  }

  /** The pointer moved to a screen point (no button pressed or released). */
  hover(x: number, y: number, gesture: Gesture = {}): Point {
    return this.router.move(this.input(x, y, gesture));
  }

  press(x: number, y: number, gesture: Gesture = {}): void {
    this.router.down(this.input(x, y, gesture));
  }

  release(x: number, y: number, gesture: Gesture = {}): void {
    this.router.up(this.input(x, y, gesture));
  }

  clicks(points: [number, number][], gesture: Gesture = {}): void {
    for (const [x, y] of points) this.click(x, y, gesture);
  }

  key(key: string): boolean {
    return this.router.key({ key, ctrlOrMeta: false });
  }

  ofType(type: string): MarkupData[] {
    return this.store.all().filter((m) => m.type === type);
  }

  private input(x: number, y: number, gesture: Gesture): PointerInput {
    return { screen: { x, y }, button: gesture.button ?? 0, altKey: gesture.alt ?? false, shiftKey: gesture.shift ?? false, clicks: gesture.clicks };
  }
}

export const square = (x: number, y: number, size: number): [number, number][] => [
  [x, y],
  [x + size, y],
  [x + size, y + size],
  [x, y + size],
];
