// The select tool's view of the store and the native spatial index.
import { computeMeasurement } from '../geometry/measurement';
import type { MarkupData } from '../markups/types';
import { markupPageKey } from '../markups/types';
import type { SelectHost, SelectPreview } from '../tools/select/SelectTool';
import type { HitView } from '../tools/select/hitTest';
import { ACTIVE_TOOLS, type ActiveTool } from '../tools/types';
import type { AppStore } from './createAppStore';
import type { Invoke } from './MarkupIndexSync';

export interface SelectCanvas {
  viewScale(): number;
  showPreview(preview: SelectPreview | null): void;
  setCursor(cursor: string): void;
}

/** Ids from the native index's answer: markups or ids. */
function idsOf(answer: unknown): string[] {
  if (!Array.isArray(answer)) return [];
  return answer.map((m) => (typeof m === 'string' ? m : (m as MarkupData)?.id)).filter((id): id is string => typeof id === 'string');
}

/** Ids of the page's markups near a point from the native index; empty (every markup is tested) on failure. */
export async function candidateIds(invoke: Invoke, pageId: string, x: number, y: number, radius: number): Promise<string[]> {
  try {
    return idsOf(await invoke('get_markup_candidates', { pageId, x, y, radius }));
  } catch (error) {
    console.warn('[ContextMenu] R-Tree candidate query failed, falling back to full scan:', error);
    return [];
  }
}

export function createStoreSelectHost(store: AppStore, invoke: Invoke, canvas: SelectCanvas): SelectHost {
  const s = () => store.getState();
  const pageId = () => markupPageKey(s().currentPageId);
  return {
    activeTool: () => ((ACTIVE_TOOLS as readonly string[]).includes(s().activeTool) ? (s().activeTool as ActiveTool) : 'select'),
    snapEnabled: () => s().preferences.snapEnabled,
    selection: () => s(),
    pageMarkups: () => s().currentProject?.markups[pageId()] ?? [],
    view: (): HitView => ({ viewScale: canvas.viewScale(), pixelsPerFoot: s().getPageScale(s().currentPageId).pixelsPerFoot }),
    setSelection: (ids, points = {}, shapes = {}) => s().setSelection(ids, points as Record<string, number[]>, shapes as Record<string, number[]>),
    startHistoryBatch: () => s().startHistoryBatch(),
    endHistoryBatch: (actionType) => s().endHistoryBatch(actionType),
    moveSelection: (delta) => s().moveSelection(delta),
    moveVertex: (id, pathIndex, pointIndex, delta) => s().moveVertex(id, pathIndex, pointIndex, delta),
    updatePaths(id, paths) {
      const markup = s().currentProject?.markups[pageId()]?.find((m) => m.id === id);
      if (markup) s().updateMarkup(id, { paths, properties: computeMeasurement(paths, markup.type, markup.properties) });
    },
    endToolRun() {
      s().setRecordingMarkupId(null);
      s().setActiveTool('select');
    },
    async idsInBox(box) {
      try {
        return idsOf(await invoke('get_visible_markups', { pageId: pageId(), minX: box.x, minY: box.y, maxX: box.x + box.w, maxY: box.y + box.h }));
      } catch (error) {
        console.warn('[BoxSelect] R-Tree viewport query failed, falling back to full scan:', error);
        return [];
      }
    },
    showPreview: (preview) => canvas.showPreview(preview),
    setCursor: (cursor) => canvas.setCursor(cursor),
  };
}
