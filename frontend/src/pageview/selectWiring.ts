// The select tool and the context menu on the page canvas, over the application store.
import { markupPageKey } from '../markups/types';
import { invoke } from '../shell';
import { appStore } from '../store/appStore';
import { candidateIds, createStoreSelectHost } from '../store/selectHost';
import type { CanvasInputHandlers } from '../tools';
import { contextTarget, HIT_RADIUS_PX } from '../tools/select/hitTest';
import { SelectTool, type SelectPreview } from '../tools/select/SelectTool';
import type { Point } from '../geometry/types';
import type { CanvasMenuState } from './CanvasContextMenu';

export interface SelectCanvasView {
  viewScale(): number;
  showPreview(preview: SelectPreview | null): void;
  setCursor(cursor: string): void;
}

export function createSelectWiring(canvas: SelectCanvasView) {
  const tool = new SelectTool(createStoreSelectHost(appStore, invoke, canvas));
  const handlers: NonNullable<CanvasInputHandlers['select']> = {
    press: (world, input) => tool.press(world, input),
    move: (world, input) => tool.move(world, input),
    release: (world) => tool.release(world),
    cancel: () => tool.cancel(),
  };

  /** The menu for a right-click at a world point (screen point for placing it), or null when nothing is there. */
  async function contextMenuAt(world: Point, screen: Point): Promise<CanvasMenuState | null> {
    const s = appStore.getState();
    const pageId = markupPageKey(s.currentPageId);
    const scale = canvas.viewScale() > 0 ? canvas.viewScale() : 1;
    const candidates = new Set(await candidateIds(invoke, pageId, world.x, world.y, (2 * HIT_RADIUS_PX) / scale));
    const page = appStore.getState().currentProject?.markups[pageId] ?? [];
    const tested = candidates.size > 0 ? page.filter((m) => candidates.has(m.id)) : page;
    const target = contextTarget(world, tested, { viewScale: scale, pixelsPerFoot: s.getPageScale(s.currentPageId).pixelsPerFoot });
    return target && { x: screen.x, y: screen.y, target };
  }

  return { tool, handlers, contextMenuAt };
}
