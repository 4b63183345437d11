import { computeMeasurement } from '../geometry/measurement';
import { ringHoldsPoint } from '../geometry/primitives';
import type { Path, Point } from '../geometry/types';
import type { MarkupData } from './types';

export function holeIndicesOf(markup: MarkupData): number[] {
  return Array.isArray(markup.properties.holeIndices) ? markup.properties.holeIndices : [];
}

/** The index of the first shell ring (not a hole, at least 3 points) that holds the point, its boundary included, or -1. */
export function shellIndexContaining(paths: Path[], holeIndices: readonly number[], point: Point): number {
  const holes = new Set(holeIndices);
  return paths.findIndex((ring, index) => !holes.has(index) && ring.length >= 3 && ringHoldsPoint(point, ring));
}

/** Hole indices after removing paths: removed holes leave, the indices above a removed path move down. */
export function holeIndicesAfterRemoval(holeIndices: readonly number[], removed: ReadonlySet<number>): number[] {
  const result: number[] = [];
  for (const hole of holeIndices) {
    if (removed.has(hole)) continue;
    let below = 0;
    for (const index of removed) if (index < hole) below++;
    result.push(hole - below);
  }
  return result;
}

/**
 * The markup without the paths at the given indices, its holes still naming the same rings and its
 * measurement recomputed. Whether a markup left with no path goes is the caller's decision.
 */
export function withoutPaths(markup: MarkupData, removedIndices: Iterable<number>): MarkupData {
  const removed = new Set(removedIndices);
  const paths = markup.paths.filter((_path, index) => !removed.has(index));
  const properties =
    markup.properties.holeIndices === undefined
      ? markup.properties
      : { ...markup.properties, holeIndices: holeIndicesAfterRemoval(holeIndicesOf(markup), removed) };
  return { ...markup, paths, properties: computeMeasurement(paths, markup.type, properties) };
}
