// The project's undo history: each step holds the patch from the project before to the project
// after and the reverse patch, so a step costs what changed, not a copy of the project.
import { applyPatchImmutable, comparePatch, pointerTokens, type PatchOperation } from './jsonPatch';

export interface HistoryEntry {
  patch: PatchOperation[];
  reversePatch: PatchOperation[];
  timestamp: number;
  actionType: string;
}

/** What undo or redo gave: the project to make current, or the error of a step that was dropped. */
export type HistoryStepResult<T> = { ok: true; project: T; actionType: string } | { ok: false; error: unknown; actionType: string };

type State = Record<string, unknown>;

/**
 * updatedAt is when the project last changed, not what it holds: it is left out of the steps, so
 * an unchanged project records nothing and deleting one markup is one operation.
 */
const IGNORED_KEYS = ['updatedAt'];

function withoutIgnored(state: State): State {
  if (!IGNORED_KEYS.some((key) => key in state)) return state;
  const copy = { ...state };
  for (const key of IGNORED_KEYS) delete copy[key];
  return copy;
}

export class HistoryManager<T extends object = State> {
  past: HistoryEntry[] = [];
  future: HistoryEntry[] = [];
  isUndoingOrRedoing = false;
  batchBeforeState: T | null = null;

  /**
   * `recorded` gives what the steps hold of a state: the steps are made from it and applied to
   * it, so what it leaves out is never brought back by an undo or a redo.
   */
  constructor(
    readonly maxHistory = 100,
    private readonly clock: () => number = Date.now,
    private readonly recorded: (state: T) => T = (state) => state,
  ) {}

  push(before: T, after: T, actionType: string): void {
    if (this.isUndoingOrRedoing || this.batchBeforeState !== null) return;
    const from = withoutIgnored(this.recorded(before) as State);
    const to = withoutIgnored(this.recorded(after) as State);
    const patch = comparePatch(from, to);
    if (patch.length === 0) return;
    this.past.push({ patch, reversePatch: comparePatch(to, from), timestamp: this.clock(), actionType });
    this.future = [];
    if (this.past.length > this.maxHistory) this.past.shift();
  }

  /**
   * The project before the last step, or null when there is none. A step whose patch no longer
   * applies (its PDF was removed, say) is dropped, so the steps before it stay reachable. While a
   * batch is open (a drag under way) there is none: the batch's step is made from the state it
   * opened with, so a step undone inside it would come back with the batch and lose its redo.
   */
  undo(current: T): HistoryStepResult<T> | null {
    if (this.batchBeforeState !== null) return null;
    const entry = this.past.pop();
    if (!entry) return null;
    const result = this.apply(current, entry.reversePatch, entry.actionType);
    if (result.ok) this.future.unshift(entry);
    else console.error('Undo failed:', result.error);
    return result;
  }

  redo(current: T): HistoryStepResult<T> | null {
    if (this.batchBeforeState !== null) return null;
    const entry = this.future.shift();
    if (!entry) return null;
    const result = this.apply(current, entry.patch, entry.actionType);
    if (result.ok) this.past.push(entry);
    else console.error('Redo failed:', result.error);
    return result;
  }

  /** Empties the history (a new project became current); returns the manager itself. */
  clear(): this {
    this.past = [];
    this.future = [];
    this.batchBeforeState = null;
    return this;
  }

  /**
   * Takes out of every step the operations on the places `touches` names (the pages of a removed
   * PDF, say), so no undo or redo brings them back; a step left with nothing to do is dropped. The
   * rest of a step stays valid: its operations never act inside the places taken out.
   */
  forget(touches: (tokens: readonly string[]) => boolean): void {
    const keep = (ops: PatchOperation[]) => ops.filter((op) => !touches(pointerTokens(op.path)));
    const prune = (entries: HistoryEntry[]) =>
      entries.flatMap((entry) => {
        const patch = keep(entry.patch);
        const reversePatch = keep(entry.reversePatch);
        if (patch.length === entry.patch.length && reversePatch.length === entry.reversePatch.length) return [entry];
        return patch.length > 0 && reversePatch.length > 0 ? [{ ...entry, patch, reversePatch }] : [];
      });
    this.past = prune(this.past);
    this.future = prune(this.future);
  }

  startBatch(before: T): void {
    this.batchBeforeState = before;
  }

  endBatch(after: T, actionType: string): void {
    const before = this.batchBeforeState;
    if (before === null) return;
    this.batchBeforeState = null;
    this.push(before, after, actionType);
  }

  cancelBatch(): void {
    this.batchBeforeState = null;
  }

  canUndo(): boolean {
    return this.past.length > 0;
  }

  canRedo(): boolean {
    return this.future.length > 0;
  }

  undoCount(): number {
    return this.past.length;
  }

  redoCount(): number {
    return this.future.length;
  }

  getLastActionType(): string | null {
    return this.past.at(-1)?.actionType ?? null;
  }

  getNextRedoActionType(): string | null {
    return this.future[0]?.actionType ?? null;
  }

  private apply(current: T, patch: PatchOperation[], actionType: string): HistoryStepResult<T> {
    this.isUndoingOrRedoing = true;
    try {
      return { ok: true, project: applyPatchImmutable(this.recorded(current) as State, patch) as T, actionType };
    } catch (error) {
      return { ok: false, error, actionType };
    } finally {
      this.isUndoingOrRedoing = false;
    }
  }
}
