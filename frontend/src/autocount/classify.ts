// Sorting candidates by score at the threshold the user picks.
import type { AutoCountStatus } from '../tools/types';

export const THRESHOLD_RANGE = { min: 0.45, max: 0.95, step: 0.01 } as const;
const REQUEST_FLOOR = 0.45;
const REQUEST_OFFSET = 0.16;
const REVIEW_FLOOR = 0.3;
const REVIEW_OFFSET = 0.12;

export const STATUS_LABELS: Record<AutoCountStatus, string> = { accepted: 'Accepted', low: 'Review', rejected: 'Rejected' };

/** Accepted from the threshold up, to review a little below it, rejected under that. */
export function classifyScore(score: number, threshold: number): AutoCountStatus {
  if (score >= threshold) return 'accepted';
  return score >= Math.max(REVIEW_FLOOR, threshold - REVIEW_OFFSET) ? 'low' : 'rejected';
}

/** The lowest score the detector is asked to return: enough below the threshold for a review band. */
export function requestMinScore(threshold: number): number {
  return Math.max(REQUEST_FLOOR, threshold - REQUEST_OFFSET);
}
