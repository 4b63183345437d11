// The store keys of the three "finding" features: the search highlights, the auto-count panel
// and the batch page rename.
import type { HitQuad } from '../drawing/searchHighlights';
import type { AutoCountCandidate, Region } from '../tools/types';
import type { GetState, SetState } from './types';

export const DEFAULT_AUTO_COUNT_THRESHOLD = 0.78;

export interface FindingSlice {
  searchHighlights: HitQuad[];
  isBatchRenameActive: boolean;
  batchRenameRegion: Region | null;
  isAutoCountActive: boolean;
  autoCountRegion: Region | null;
  autoCountTargetMarkupId: string | null;
  autoCountCandidates: AutoCountCandidate[];
  autoCountThreshold: number;
  setSearchHighlights(hits: HitQuad[]): void;
  clearSearchHighlights(): void;
  /** Clears the region either way; turning it on also ends auto-count. */
  setIsBatchRenameActive(active: boolean): void;
  setBatchRenameRegion(region: Region | null): void;
  /** Opens the auto-count panel for a count markup to extend, or for a new count. */
  startAutoCount(targetMarkupId?: string | null): void;
  clearAutoCount(): void;
  setAutoCountRegion(region: Region | null): void;
  setAutoCountCandidates(candidates: AutoCountCandidate[]): void;
  setAutoCountThreshold(threshold: number): void;
  updateAutoCountCandidate(id: string, patch: Partial<AutoCountCandidate>): void;
  addAutoCountCandidate(candidate: AutoCountCandidate): void;
}

/** What ends the auto-count panel: a tool change, batch rename, closing the panel. */
export const AUTO_COUNT_OFF = {
  isAutoCountActive: false,
  autoCountRegion: null,
  autoCountTargetMarkupId: null,
  autoCountCandidates: [],
} satisfies Partial<FindingSlice>;

export const BATCH_RENAME_OFF = { isBatchRenameActive: false, batchRenameRegion: null } satisfies Partial<FindingSlice>;

export function createFindingSlice(set: SetState, _get: GetState): FindingSlice {
  return {
    searchHighlights: [],
    ...BATCH_RENAME_OFF,
    ...AUTO_COUNT_OFF,
    autoCountThreshold: DEFAULT_AUTO_COUNT_THRESHOLD,

    setSearchHighlights: (hits) => set({ searchHighlights: hits }),
    clearSearchHighlights: () => set({ searchHighlights: [] }),
    setIsBatchRenameActive: (active) => set(active ? { isBatchRenameActive: true, batchRenameRegion: null, ...AUTO_COUNT_OFF } : BATCH_RENAME_OFF),
    setBatchRenameRegion: (region) => set({ batchRenameRegion: region }),
    startAutoCount: (targetMarkupId = null) =>
      set({
        ...AUTO_COUNT_OFF,
        ...BATCH_RENAME_OFF,
        isAutoCountActive: true,
        autoCountTargetMarkupId: targetMarkupId,
        autoCountThreshold: DEFAULT_AUTO_COUNT_THRESHOLD,
        recordingMarkupId: null,
      }),
    clearAutoCount: () => set({ ...AUTO_COUNT_OFF, autoCountThreshold: DEFAULT_AUTO_COUNT_THRESHOLD }),
    setAutoCountRegion: (region) => set({ autoCountRegion: region }),
    setAutoCountCandidates: (candidates) => set({ autoCountCandidates: candidates }),
    setAutoCountThreshold: (threshold) => set({ autoCountThreshold: threshold }),
    updateAutoCountCandidate: (id, patch) =>
      set((s) => ({ autoCountCandidates: s.autoCountCandidates.map((c) => (c.id === id ? { ...c, ...patch } : c)) })),
    addAutoCountCandidate: (candidate) => set((s) => ({ autoCountCandidates: [...s.autoCountCandidates, candidate] })),
  };
}
