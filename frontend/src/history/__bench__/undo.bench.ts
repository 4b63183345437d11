// One undo step (the patch applied, the project made current, the whole set sent to the native
// store) and one frame of a vertex drag, on a page of 5,000 markups against a page of one. The
// native side is a stand-in that serialises what it is sent, as the transport does.
import { bench, describe } from 'vitest';
import { markup, PAGE, square } from '../../markups/__tests__/namedMarkups';
import type { MarkupData } from '../../markups/types';
import { MarkupDirtyTracker } from '../../markups/MarkupDirtyTracker';
import { MemoryFs } from '../../persistence/__tests__/memoryFs';
import { ProjectPersistence } from '../../persistence/ProjectPersistence';
import { memoryStorage } from '../../persistence/storeFs';
import { createAppStore } from '../../store/createAppStore';
import { MarkupIndexSync } from '../../store/MarkupIndexSync';
import { createStoreSelectHost } from '../../store/selectHost';
import { SelectTool } from '../../tools/select/SelectTool';
import { comparePatch } from '../jsonPatch';

function page(n: number): MarkupData[] {
  return Array.from({ length: n }, (_, i) => markup(`m${i}`, 'area', [square((i % 70) * 120, Math.floor(i / 70) * 120, 100)], { value: 10000, color: '#ef4444' }));
}

/** The transport sends every call as one JSON text; the stand-in does that much and answers at once. */
const invoke = async (_command: string, args: Record<string, unknown>) => JSON.stringify(args).length as never;

/** A store over the stand-in with a page of n markups. */
function storeOf(n: number) {
  let ids = 0;
  const store = createAppStore({
    invoke,
    persistence: new ProjectPersistence(new MemoryFs(), memoryStorage()),
    markupSync: new MarkupIndexSync(invoke),
    dirtyTracker: new MarkupDirtyTracker(),
    storage: memoryStorage(),
    now: () => new Date().toISOString(),
    newId: () => `id${++ids}`,
    schemeBase: () => 'korvanel://localhost',
    dialogs: { open: async () => null, save: async () => null },
  });
  const s = () => store.getState();
  s().createProject('Bench');
  s().setCurrentPageId(PAGE);
  store.setState({ currentProject: { ...s().currentProject!, markups: { [PAGE]: page(n) } } });
  return store;
}

/** A store whose page holds n markups and whose history holds the deletion of the first one. */
function storeWith(n: number) {
  const store = storeOf(n);
  const s = () => store.getState();
  s().history.clear();
  s().setSelection(['m0']);
  s().deleteSelection();
  return s;
}

/** Alternates undo and redo, so every call has a step to apply. */
function stepper(s: ReturnType<typeof storeWith>) {
  return () => (s().history.canUndo() ? s().undo() : s().redo());
}

/** A vertex drag in progress on the first markup; each call is one pointer move. */
function dragFrame(n: number) {
  const store = storeOf(n);
  store.getState().setSelection(['m0']);
  const tool = new SelectTool(createStoreSelectHost(store, (async () => []) as never, { viewScale: () => 1, showPreview: () => {}, setCursor: () => {} }));
  tool.press({ x: 100, y: 100 }, { shiftKey: false });
  let i = 0;
  return () => void tool.move({ x: 100 + (i++ % 50), y: 100 }, { shiftKey: false });
}

const busy = storeWith(5000);
const empty = storeWith(1);
const patchOps = busy().history.past[0]?.patch.length ?? comparePatch({}, {}).length;
console.log(`patch of deleting one of 5,000 markups: ${patchOps} operation(s)`);

describe('undo', () => {
  bench('one undo step, 5,000 markups', stepper(busy));
  bench('one undo step, empty page', stepper(empty));
});

describe('vertex drag', () => {
  bench('one drag frame, 5,000 markups', dragFrame(5000));
  bench('one drag frame, empty page', dragFrame(1));
});
