import { computeMeasurement } from '../geometry/measurement';
import { pointInPolygon } from '../geometry/primitives';
import type { Point } from '../geometry/types';
import { holeIndicesOf, shellIndexContaining } from './holes';
import { EMPTY_MEASUREMENT_LIMIT } from './pathRules';
import type { MarkupData, MarkupProperties } from './types';
import { isMaintainedMeasurementType } from './types';

/** What an edit does to a markup: replace it, or remove it because it no longer measures anything. */
export type MarkupEdit = { kind: 'replace'; markup: MarkupData } | { kind: 'delete' };

/** A patch of the record itself: fields laid over the markup, properties merged. */
export type MarkupRecordPatch = Partial<Pick<MarkupData, 'paths' | 'type' | 'pageId'>> & { properties?: MarkupProperties };

const RECORD_KEYS = ['paths', 'type', 'pageId', 'properties'];

export function isRecordPatch(patch: MarkupRecordPatch | MarkupProperties): patch is MarkupRecordPatch {
  return RECORD_KEYS.some((key) => key in patch);
}

/**
 * True for an area, run or segment whose value is within 0.0001 of 0. A deduction area measures a
 * negative value, so it is the magnitude that counts.
 */
export function measuresNothing(markup: Pick<MarkupData, 'type' | 'properties'>): boolean {
  const value = markup.properties.value;
  return isMaintainedMeasurementType(markup.type) && typeof value === 'number' && Math.abs(value) <= EMPTY_MEASUREMENT_LIMIT;
}

/**
 * The markup after an update. A record patch (paths, type, pageId or properties) lays its fields
 * over the markup and merges its properties; any other patch merges into the properties. A record
 * patch with paths that leaves a measurement measuring nothing deletes the markup. The caller that
 * changes paths passes the properties measured for them.
 */
export function applyMarkupPatch(markup: MarkupData, patch: MarkupRecordPatch | MarkupProperties): MarkupEdit {
  if (!isRecordPatch(patch)) return { kind: 'replace', markup: { ...markup, properties: { ...markup.properties, ...patch } } };
  const updated: MarkupData = { ...markup, ...patch, properties: { ...markup.properties, ...patch.properties } };
  if (patch.paths !== undefined && measuresNothing(updated)) return { kind: 'delete' };
  return { kind: 'replace', markup: updated };
}

/**
 * The markup with one vertex moved by delta and its measurement recomputed, or null when nothing
 * changes: the path or vertex is missing, or a hole vertex would leave the shell that holds it.
 */
export function moveMarkupVertex(markup: MarkupData, pathIndex: number, pointIndex: number, delta: Point): MarkupEdit | null {
  const path = markup.paths[pathIndex];
  const old = path?.[pointIndex];
  if (old === undefined) return null;
  const moved = { x: old.x + delta.x, y: old.y + delta.y };
  const holeIndices = holeIndicesOf(markup);
  if (holeIndices.includes(pathIndex)) {
    const shell = shellIndexContaining(markup.paths, holeIndices, old);
    if (shell >= 0 && !pointInPolygon(moved, markup.paths[shell])) return null;
  }
  const paths = markup.paths.map((p, i) => (i === pathIndex ? p.map((q, j) => (j === pointIndex ? moved : q)) : p));
  const updated: MarkupData = { ...markup, paths, properties: computeMeasurement(paths, markup.type, markup.properties) };
  return measuresNothing(updated) ? { kind: 'delete' } : { kind: 'replace', markup: updated };
}
