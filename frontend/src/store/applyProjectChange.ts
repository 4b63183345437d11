import type { Project } from '../project/types';
import type { AppState, StoreDeps } from './types';

/** One recorded undo step; the history itself (patches, redo) is built on this later. */
export interface HistoryStep {
  actionType: string;
  before: Project;
  after: Project;
}

export interface HistoryState {
  past: HistoryStep[];
  future: HistoryStep[];
}

/**
 * The one path through which the project changes: the change gets a copy of the current project
 * and returns the new one, which gets a fresh updatedAt, an undo step when actionType is given, and
 * a place in the in-app store's queue. Returns the state to set (empty without a current project).
 */
export function applyProjectChange(
  state: AppState,
  deps: Pick<StoreDeps, 'persistence' | 'now'>,
  actionType: string | null,
  change: (project: Project) => Project,
  extra: Partial<AppState> = {},
): Partial<AppState> {
  const before = state.currentProject;
  if (!before) return {};
  const after = { ...change({ ...before }), updatedAt: deps.now() };
  const history = actionType
    ? { past: [...state.history.past, { actionType, before, after }], future: [] }
    : state.history;
  deps.persistence.queueSave(after);
  return { ...extra, currentProject: after, history };
}
