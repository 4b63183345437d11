// Which properties the panel edits: the first selected markup's when it is on the current page,
// else the active tool's defaults. Writes go to every selected markup, or to the tool's defaults.
import type { ToolName } from '../markups/toolDefaults';
import type { MarkupData, MarkupProperties } from '../markups/types';
import { markupPageKey } from '../markups/types';
import type { AppState } from '../store/types';
import { convertArea, convertLength } from '../units/conversions';
import { finiteOr0, textOf } from '../estimate/readProperties';

export type EditedType = MarkupData['type'];

export interface PanelTarget {
  /** The type whose editor is shown. */
  type: EditedType;
  /** The properties values are read from. */
  properties: MarkupProperties;
  /** The markup read from, when it is a selected markup on the current page. */
  markup: MarkupData | null;
  /** Selected ids that writes go to; empty when the tool's defaults are edited. */
  selectedIds: string[];
  tool: ToolName;
}

export const MEASUREMENT_TYPES: ReadonlySet<string> = new Set(['area', 'linear', 'segment']);

export function isPricedType(type: string): boolean {
  return MEASUREMENT_TYPES.has(type) || type === 'count';
}

function findAnywhere(state: Pick<AppState, 'currentProject'>, id: string): MarkupData | null {
  for (const list of Object.values(state.currentProject?.markups ?? {})) {
    const found = list.find((m) => m.id === id);
    if (found) return found;
  }
  return null;
}

/** What the panel edits, or null when nothing is selected and the select tool is active. */
export function panelTarget(state: Pick<AppState, 'currentProject' | 'currentPageId' | 'selectedMarkupIds' | 'activeTool' | 'toolDefaults'>): PanelTarget | null {
  const page = state.currentProject?.markups[markupPageKey(state.currentPageId)] ?? [];
  const pageIds = new Set(page.map((m) => m.id));
  // An undo keeps the selection while it takes a selected markup away: edits must not go to it.
  const ids = state.selectedMarkupIds.filter((id) => pageIds.has(id) || findAnywhere(state, id) !== null);
  if (ids.length === 0 && state.activeTool === 'select') return null;
  const onPage = ids.length > 0 ? (page.find((m) => m.id === ids[0]) ?? null) : null;
  const first = ids.length > 0 ? (onPage ?? findAnywhere(state, ids[0])) : null;
  const type = (first?.type ?? state.activeTool) as EditedType;
  const defaults = state.toolDefaults[state.activeTool] ?? {};
  return { type, properties: onPage ? onPage.properties : defaults, markup: onPage, selectedIds: ids, tool: state.activeTool };
}

/** Writes the patch into every selected markup, one after the other, or into the active tool's defaults. */
export function writeProperties(state: Pick<AppState, 'updateMarkup' | 'updateToolDefault'>, target: PanelTarget, patch: MarkupProperties): void {
  if (target.selectedIds.length > 0) for (const id of target.selectedIds) state.updateMarkup(id, { properties: patch });
  else state.updateToolDefault(target.tool, patch);
}

/** The quantity the previews use: the count, or the value converted to the unit at the page's scale. */
export function currentQuantity(type: string, properties: MarkupProperties, pixelsPerFoot: number): number {
  const unit = textOf(properties.unit);
  const value = finiteOr0(properties.value);
  if (type === 'count') return finiteOr0(properties.count);
  if (type === 'linear' || type === 'segment') return convertLength(value, unit, pixelsPerFoot);
  if (type === 'area') return convertArea(Math.abs(value), unit, pixelsPerFoot);
  return 0;
}
