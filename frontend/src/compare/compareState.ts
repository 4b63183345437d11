// The page comparison's state and its transitions as pure functions of it; the store's actions
// apply them.
import type { Point } from '../geometry/types';
import type { PageId } from '../markups/types';
import { affineFromPairs, IDENTITY, type Affine } from './affine';

export type AlignmentMode = 'page' | 'drag' | 'points';
export type CompareLayerName = 'base' | 'overlay';

/** One matching pair in world units; either side may be missing while it is collected. */
export interface PointPair {
  base?: Point;
  overlay?: Point;
}

export interface PendingPoint {
  step: CompareLayerName;
  index: number;
}

export interface CompareState {
  active: boolean;
  targetPageId: PageId | null;
  /** 0.2 to 1. */
  opacity: number;
  showBase: boolean;
  showOverlay: boolean;
  alignmentMode: AlignmentMode;
  /** The overlay page's map into the base page's world. */
  transform: Affine;
  pointPairs: PointPair[];
  pendingPoint: PendingPoint | null;
}

export const MIN_COMPARE_OPACITY = 0.2;
export const MAX_COMPARE_OPACITY = 1;

export const INITIAL_COMPARE: CompareState = {
  active: false,
  targetPageId: null,
  opacity: 0.92,
  showBase: true,
  showOverlay: true,
  alignmentMode: 'page',
  transform: IDENTITY,
  pointPairs: [],
  pendingPoint: null,
};

const unaligned = { alignmentMode: 'page' as const, transform: IDENTITY, pointPairs: [], pendingPoint: null };

export function started(s: CompareState, target: PageId | null): CompareState {
  return { ...s, ...unaligned, active: true, targetPageId: target };
}

export function stopped(s: CompareState): CompareState {
  return { ...s, active: false, alignmentMode: 'page', pointPairs: [], pendingPoint: null };
}

export function withTarget(s: CompareState, target: PageId): CompareState {
  return { ...s, ...unaligned, targetPageId: target };
}

export function withOpacity(s: CompareState, value: number): CompareState {
  const opacity = Number.isFinite(value) ? Math.min(MAX_COMPARE_OPACITY, Math.max(MIN_COMPARE_OPACITY, value)) : s.opacity;
  return { ...s, opacity };
}

export function withLayerVisible(s: CompareState, layer: CompareLayerName, visible: boolean): CompareState {
  return layer === 'base' ? { ...s, showBase: visible } : { ...s, showOverlay: visible };
}

export function withMode(s: CompareState, mode: AlignmentMode): CompareState {
  if (mode === 'points') return { ...s, alignmentMode: mode, transform: IDENTITY, pointPairs: [], pendingPoint: { step: 'base', index: 0 } };
  return { ...s, alignmentMode: mode, transform: mode === 'page' ? IDENTITY : s.transform, pendingPoint: null };
}

export function reset(s: CompareState): CompareState {
  return { ...s, ...unaligned };
}

export function nudged(s: CompareState, delta: Point): CompareState {
  const t = s.transform;
  return {
    ...s,
    alignmentMode: s.alignmentMode === 'page' ? 'drag' : s.alignmentMode,
    transform: { ...t, tx: t.tx + delta.x, ty: t.ty + delta.y },
    pendingPoint: s.alignmentMode === 'points' ? s.pendingPoint : null,
  };
}

type CompletePair = Required<PointPair>;
const isComplete = (p: PointPair): p is CompletePair => p.base !== undefined && p.overlay !== undefined;

/** The point collected for the pending step; after the third complete pair the overlay is
 * mapped onto the base (or, when either side's points lie on one line, collecting stops with the
 * transform unchanged). */
export function withAlignmentPoint(s: CompareState, point: Point): CompareState {
  const pending = s.pendingPoint;
  if (s.alignmentMode !== 'points' || !pending) return s;
  const pairs = s.pointPairs.slice();
  pairs[pending.index] = { ...pairs[pending.index], [pending.step]: { x: point.x, y: point.y } };
  if (pending.step === 'base') return { ...s, pointPairs: pairs, pendingPoint: { step: 'overlay', index: pending.index } };
  const complete = pairs.filter(isComplete);
  if (complete.length < 3) return { ...s, pointPairs: pairs, pendingPoint: { step: 'base', index: pending.index + 1 } };
  const [p, q, r] = complete;
  const transform = affineFromPairs([p.overlay, q.overlay, r.overlay], [p.base, q.base, r.base]);
  if (!transform) return { ...s, pointPairs: pairs, pendingPoint: null };
  return { ...s, pointPairs: pairs, pendingPoint: null, transform, alignmentMode: 'drag' };
}

export function completePairCount(s: CompareState): number {
  return s.pointPairs.filter(isComplete).length;
}
