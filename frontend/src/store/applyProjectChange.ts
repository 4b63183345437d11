import type { Project } from '../project/types';
import type { AppState, StoreDeps } from './types';

/**
 * The one path through which the project changes: the change gets a copy of the current project
 * and returns the new one, which gets a fresh updatedAt, an undo step when actionType is given (none while a batch is open), and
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
  if (actionType) state.history.push(before, after, actionType);
  deps.persistence.queueSave(after);
  return { ...extra, currentProject: after };
}
