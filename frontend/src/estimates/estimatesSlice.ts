// The project's job details for the estimate, and which groups the estimates view shows open.
import type { JobInfo } from '../project/types';
import { applyProjectChange } from '../store/applyProjectChange';
import type { GetState, SetState, StoreDeps } from '../store/types';

export interface EstimatesSlice {
  /** Estimates view groups by name; a group not listed is expanded. */
  estimateGroupsExpanded: Record<string, boolean>;
  setEstimateGroupsExpanded(groups: Record<string, boolean>): void;
  /** Keeps the job details in the project; no undo step. */
  setJobInfo(job: JobInfo): void;
}

export function createEstimatesSlice(set: SetState, _get: GetState, deps: Pick<StoreDeps, 'persistence' | 'now'>): EstimatesSlice {
  return {
    estimateGroupsExpanded: {},
    setEstimateGroupsExpanded: (groups) => set({ estimateGroupsExpanded: groups }),
    setJobInfo: (job) => set((s) => applyProjectChange(s, deps, null, (p) => ({ ...p, jobInfo: { ...job } }))),
  };
}
