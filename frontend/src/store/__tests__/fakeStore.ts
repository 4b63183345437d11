// A store over fakes: invoke records its calls, the in-app store writes to memory.
import { vi } from 'vitest';
import { MarkupDirtyTracker } from '../../markups/MarkupDirtyTracker';
import { MemoryFs } from '../../persistence/__tests__/memoryFs';
import { ProjectPersistence } from '../../persistence/ProjectPersistence';
import { memoryStorage, type KeyValueStorage } from '../../persistence/storeFs';
import { createAppStore } from '../createAppStore';
import { MarkupIndexSync } from '../MarkupIndexSync';
import type { TemplateDeps } from '../../templates/templatesSlice';
import type { Notifier } from '../types';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** What open_file answers for a PDF of `pageCount` letter pages. */
export const openFileAnswer = (pageCount: number) => ({ page_count: pageCount, first_page_box: [0, 0, 612, 792] });

export interface FakeStoreOptions {
  storage?: KeyValueStorage;
  answers?: Record<string, (args: Record<string, unknown>) => unknown>;
  /** What the open and save dialogs answer; cancelled by default. */
  openAnswer?: string | string[] | null;
  saveAnswer?: string | null | Promise<string | null>;
  templates?: TemplateDeps;
  notify?: Notifier;
  /** The documents viewer windows draw from; none by default. */
  viewerDocuments?: () => Promise<Set<string>>;
}

/** Answers of commands whose plain `true` would start work no test asked for. */
const defaultAnswers: Record<string, (args: Record<string, unknown>) => unknown> = {
  index_outdated: () => false,
};

export function fakeStore(options: FakeStoreOptions = {}) {
  const calls: Call[] = [];
  const saveDialogs: unknown[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    calls.push({ command, args: structuredClone(args) });
    const answer = options.answers?.[command] ?? defaultAnswers[command];
    return (answer ? answer(args) : true) as never;
  });
  const fs = new MemoryFs();
  const persistence = new ProjectPersistence(fs, memoryStorage());
  const dirtyTracker = new MarkupDirtyTracker();
  let ids = 0;
  let clock = 0;
  const store = createAppStore({
    invoke: invoke as never,
    persistence,
    markupSync: new MarkupIndexSync(invoke as never),
    dirtyTracker,
    storage: options.storage ?? memoryStorage(),
    now: () => new Date(Date.UTC(2026, 0, 1, 0, 0, 0, ++clock)).toISOString(),
    newId: () => `00000000-0000-4000-8000-${String(++ids).padStart(12, '0')}`,
    schemeBase: () => 'korvanel://localhost',
    dialogs: {
      open: async () => options.openAnswer ?? null,
      save: async (dialogOptions) => {
        saveDialogs.push(dialogOptions);
        return options.saveAnswer ?? null;
      },
    },
    templates: options.templates,
    notify: options.notify,
    viewerDocuments: options.viewerDocuments,
  });
  return { store, calls, saveDialogs, fs, persistence, dirtyTracker, invoke };
}
