// Deleting and moving the selected markups, points and paths of one page list. Pure: the store
// records the outcome as one change and mirrors it into the native store.
import { computeMeasurement } from '../geometry/measurement';
import { ringHoldsPoint } from '../geometry/primitives';
import type { Path, Point } from '../geometry/types';
import { holeIndicesOf, withoutPaths } from './holes';
import { measuresNothing } from './markupEdits';
import { minimumPathPoints } from './pathRules';
import type { MarkupData } from './types';

/** The selection of the markup slice: selected ids, and per markup its vertex positions and paths. */
export interface SelectionState {
  selectedMarkupIds: readonly string[];
  selectedPointIndices: Readonly<Record<string, readonly number[]>>;
  selectedShapeIndices: Readonly<Record<string, readonly number[]>>;
}

/** What an edit of a page list did: the new list, the ids that went and the markups rewritten. */
export interface ListEdit {
  list: MarkupData[];
  deleted: string[];
  changed: MarkupData[];
}

export interface DeleteSelectionResult extends ListEdit {
  hiddenSkipped: number;
}

/** The selection as the store holds it. */
export interface SelectionFields {
  selectedMarkupIds: string[];
  selectedPointIndices: Record<string, number[]>;
  selectedShapeIndices: Record<string, number[]>;
  selectionRev: number;
}

/**
 * The selection without markups that were removed, with selectionRev raised; null when none of them
 * was selected. A removed markup left selected would take the panel's edits, the keys and Escape.
 */
export function selectionWithout(selection: SelectionFields, removed: readonly string[]): SelectionFields | null {
  const gone = new Set(removed);
  if (!selection.selectedMarkupIds.some((id) => gone.has(id))) return null;
  const kept = (map: Record<string, number[]>) => Object.fromEntries(Object.entries(map).filter(([id]) => !gone.has(id)));
  return {
    selectedMarkupIds: selection.selectedMarkupIds.filter((id) => !gone.has(id)),
    selectedPointIndices: kept(selection.selectedPointIndices),
    selectedShapeIndices: kept(selection.selectedShapeIndices),
    selectionRev: selection.selectionRev + 1,
  };
}

const indicesOf = (map: Readonly<Record<string, readonly number[]>>, id: string): readonly number[] => map[id] ?? [];

/**
 * The markup without the given paths. A removed shell takes the cut-outs whose first point lies in
 * it; an area left without a shell, or any markup left without a path, goes (null).
 */
function removePaths(markup: MarkupData, removed: Set<number>): MarkupData | null {
  const holes = new Set(holeIndicesOf(markup));
  const removedShells = [...removed].filter((i) => !holes.has(i) && (markup.paths[i]?.length ?? 0) >= 3);
  for (const hole of holes) {
    const first = markup.paths[hole]?.[0];
    if (first && removedShells.some((shell) => ringHoldsPoint(first, markup.paths[shell]))) removed.add(hole);
  }
  if (removed.size === 0) return markup;
  const rest = withoutPaths(markup, removed);
  if (rest.paths.length === 0) return null;
  if (markup.type === 'area') {
    const restHoles = new Set(holeIndicesOf(rest));
    if (!rest.paths.some((_p, i) => !restHoles.has(i))) return null;
  }
  return rest;
}

/** What deleting the selection leaves of one markup: the markup (maybe changed), or null when it goes. */
function afterDelete(markup: MarkupData, points: readonly number[], shapes: readonly number[]): MarkupData | null {
  if (points.length === 0 && shapes.length === 0) return null;
  if (markup.type === 'count' && points.length > 0) {
    const drop = new Set(points);
    const first = (markup.paths[0] ?? []).filter((_p, i) => !drop.has(i));
    if (first.length === 0) return null;
    const paths = [first, ...markup.paths.slice(1)];
    return { ...markup, paths, properties: computeMeasurement(paths, markup.type, markup.properties) };
  }
  if (shapes.length > 0) return removePaths(markup, new Set(shapes.filter((i) => i >= 0 && i < markup.paths.length)));
  if (markup.type === 'note' || measuresNothing(markup)) return null;
  const drop = new Set(points);
  const minimum = minimumPathPoints(markup.type);
  const thinned = markup.paths.map((path) => path.filter((_p, i) => !drop.has(i)));
  const tooShort = new Set<number>();
  thinned.forEach((path, i) => path.length < minimum && tooShort.add(i));
  const reshaped: MarkupData = { ...markup, paths: thinned };
  const rest = removePaths(reshaped, tooShort);
  return rest && { ...rest, properties: computeMeasurement(rest.paths, rest.type, rest.properties) };
}

/** `deleteSelection` over one page list: hidden markups are skipped and counted. */
export function deleteSelectionEdit(list: readonly MarkupData[], selection: SelectionState): DeleteSelectionResult {
  const selected = new Set(selection.selectedMarkupIds);
  const result: DeleteSelectionResult = { list: [], deleted: [], changed: [], hiddenSkipped: 0 };
  for (const markup of list) {
    if (!selected.has(markup.id)) {
      result.list.push(markup);
      continue;
    }
    if (markup.properties.hidden) {
      result.hiddenSkipped++;
      result.list.push(markup);
      continue;
    }
    const rest = afterDelete(markup, indicesOf(selection.selectedPointIndices, markup.id), indicesOf(selection.selectedShapeIndices, markup.id));
    if (rest === null) result.deleted.push(markup.id);
    else {
      result.list.push(rest);
      if (rest !== markup) result.changed.push(rest);
    }
  }
  return result;
}

const shifted = (p: Point, d: Point): Point => ({ x: p.x + d.x, y: p.y + d.y });

function insideSomeShell(point: Point, paths: readonly Path[], holes: ReadonlySet<number>): boolean {
  return paths.some((ring, i) => !holes.has(i) && ring.length >= 3 && ringHoldsPoint(point, ring));
}

/**
 * The markup's paths after a move by delta. The moved paths are those of its shape selection (its
 * shells when it has none); with a point selection only the vertices at those positions move. A
 * cut-out moves when it is selected itself, or whole with the shell that holds its first point when
 * that shell moves whole; a selected cut-out whose first point would leave every shell stays.
 */
function movedPaths(markup: MarkupData, points: readonly number[], shapes: readonly number[], delta: Point): Path[] {
  const holes = new Set(holeIndicesOf(markup));
  const moves = (i: number) => (shapes.length > 0 ? shapes.includes(i) : !holes.has(i));
  const pointSet = new Set(points);
  const movePath = (path: Path) => (pointSet.size > 0 ? path.map((p, j) => (pointSet.has(j) ? shifted(p, delta) : p)) : path.map((p) => shifted(p, delta)));
  const wholeShells = pointSet.size > 0 ? [] : markup.paths.filter((path, i) => !holes.has(i) && moves(i) && path.length >= 3);
  const paths = markup.paths.map((path, i) => {
    if (moves(i)) return movePath(path);
    if (holes.has(i) && path.length > 0 && wholeShells.some((shell) => ringHoldsPoint(path[0], shell))) return movePath(path);
    return path;
  });
  for (const hole of holes) {
    if (!moves(hole) || paths[hole].length === 0) continue;
    if (!insideSomeShell(paths[hole][0], paths, holes)) paths[hole] = markup.paths[hole];
  }
  return paths;
}

/** `moveSelection` over one page list: every selected visible markup moved by delta and measured again. */
export function moveSelectionEdit(list: readonly MarkupData[], selection: SelectionState, delta: Point): ListEdit {
  const selected = new Set(selection.selectedMarkupIds);
  const result: ListEdit = { list: [], deleted: [], changed: [] };
  for (const markup of list) {
    if (!selected.has(markup.id) || markup.properties.hidden || markup.paths.length === 0) {
      result.list.push(markup);
      continue;
    }
    const paths = movedPaths(markup, indicesOf(selection.selectedPointIndices, markup.id), indicesOf(selection.selectedShapeIndices, markup.id), delta);
    const moved: MarkupData = { ...markup, paths, properties: computeMeasurement(paths, markup.type, markup.properties) };
    if (measuresNothing(moved) && !measuresNothing(markup)) {
      result.deleted.push(markup.id);
      continue;
    }
    result.list.push(moved);
    result.changed.push(moved);
  }
  return result;
}

/** Copies of the clipboard's markups for a page: new ids, that page, every point moved by offset. */
export function pastedCopies(clipboard: readonly MarkupData[], pageId: string, newId: () => string, offset: Point = { x: 20, y: 20 }): MarkupData[] {
  return clipboard.map((m) => ({
    ...m,
    id: newId(),
    pageId,
    paths: m.paths.map((path) => path.map((p) => shifted(p, offset))),
    properties: structuredClone(m.properties),
  }));
}
