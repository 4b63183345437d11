import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createProject } from '../../project/newProject';
import type { Project } from '../../project/types';
import { LEGACY_KEY, MIGRATION_COMPLETE_KEY } from '../LegacyMigration';
import { ProjectPersistence } from '../ProjectPersistence';
import { memoryStorage, type KeyValueStorage } from '../storeFs';
import { MemoryFs } from './memoryFs';

const A = '11111111-1111-4111-8111-111111111111';
const B = '22222222-2222-4222-8222-222222222222';
const project = (id: string, name: string, updatedAt = '2026-01-01T00:00:00.000Z'): Project => ({
  ...createProject(name, '2026-01-01T00:00:00.000Z', id),
  updatedAt,
});
const file = (id: string) => `projects/${id}.json`;

let fs: MemoryFs;
let storage: KeyValueStorage;
let store: ProjectPersistence;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  fs = new MemoryFs();
  storage = memoryStorage();
  store = new ProjectPersistence(fs, storage);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function elapse(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  await store.whenIdle();
}

describe('ProjectPersistence write passes', () => {
  it('coalesces ten changes into one write of the file and one of the index, a second after the last', async () => {
    await store.init();
    for (let i = 0; i < 10; i++) {
      store.queueSave(project(A, `v${i}`));
      await elapse(50);
    }
    await elapse(949);
    expect(fs.writes).toEqual([]);
    await elapse(1);
    expect(fs.writes).toEqual([`${file(A)}.tmp`, 'projects/index.json.tmp']);
    expect((fs.json(file(A)) as Project).name).toBe('v9');
    expect(fs.json('projects/index.json')).toEqual([{ id: A, name: 'v9', updatedAt: project(A, '').updatedAt, createdAt: project(A, '').createdAt }]);
    expect(fs.files.get(file(A))).not.toContain('\n');
  });

  it('flush writes the queued change at once and leaves no timer to write it again', async () => {
    await store.init();
    store.queueSave(project(A, 'now'));
    await store.flush();
    expect((fs.json(file(A)) as Project).name).toBe('now');
    const writes = fs.writes.length;
    await elapse(5000);
    expect(fs.writes.length).toBe(writes);
  });

  it('writes two projects in one pass, then the index once', async () => {
    store.queueSave(project(A, 'a'));
    store.queueSave(project(B, 'b'));
    await elapse(1000);
    expect(fs.writes).toEqual([`${file(A)}.tmp`, `${file(B)}.tmp`, 'projects/index.json.tmp']);
  });

  it('keeps the previous content in .bak and leaves no .tmp', async () => {
    store.queueSave(project(A, 'first'));
    await elapse(1000);
    store.queueSave(project(A, 'second'));
    await elapse(1000);
    expect((fs.json(file(A)) as Project).name).toBe('second');
    expect((fs.json(`${file(A)}.bak`) as Project).name).toBe('first');
    expect([...fs.files.keys()].filter((p) => p.endsWith('.tmp'))).toEqual([]);
    expect(fs.json('projects/index.json.bak')).toHaveLength(1);
  });

  it('writes a change queued during a pass in the next pass, with its own index update', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const write = fs.writeText.bind(fs);
    fs.writeText = async (p, t) => {
      if (p === `${file(A)}.tmp`) await gate;
      return write(p, t);
    };
    store.queueSave(project(A, 'a'));
    await vi.advanceTimersByTimeAsync(1000);
    store.queueSave(project(B, 'b'));
    release();
    await store.whenIdle();
    await elapse(1000);
    expect(fs.writes.filter((p) => p.endsWith('.tmp'))).toEqual([
      `${file(A)}.tmp`,
      'projects/index.json.tmp',
      `${file(B)}.tmp`,
      'projects/index.json.tmp',
    ]);
    expect((fs.json('projects/index.json') as unknown[]).length).toBe(2);
  });

  it('retries a failed pass after the delay with back-off, never in a loop, and keeps the newer state', async () => {
    let failing = true;
    fs.failWhen = (op, p) => failing && op === 'writeText' && p === `${file(A)}.tmp`;
    store.queueSave(project(A, 'old'));
    await elapse(1000);
    expect(fs.writes).toEqual([]);
    await elapse(999);
    await elapse(1); // first retry, fails again
    await elapse(1999);
    expect(console.error).toHaveBeenCalledTimes(2);
    store.queueSave(project(A, 'new'));
    failing = false;
    await elapse(1000);
    expect((fs.json(file(A)) as Project).name).toBe('new');
    await elapse(60_000);
    expect(fs.writes.filter((p) => p === `${file(A)}.tmp`)).toHaveLength(1);
  });

  it('rewrites the index when only the index write failed', async () => {
    let failing = true;
    fs.failWhen = (op, p) => failing && op === 'rename' && p === 'projects/index.json.tmp';
    store.queueSave(project(A, 'a'));
    await elapse(1000);
    expect(fs.files.has('projects/index.json')).toBe(false);
    failing = false;
    await elapse(1000);
    expect(fs.json('projects/index.json')).toMatchObject([{ id: A }]);
  });

  it('refuses ids that are not one plain file-name component', async () => {
    fs.files.set('settings.json', '{"k":"v"}');
    for (const id of ['../settings', 'index', 'a/b', '', '.hidden']) {
      store.queueSave(project(id, 'evil'));
      expect(await store.loadProject(id)).toBeNull();
      await expect(store.deleteProject(id)).rejects.toThrow('not a valid project id');
    }
    await elapse(1000);
    expect(fs.writes).toEqual([]);
    expect(fs.files.get('settings.json')).toBe('{"k":"v"}');
  });
});

describe('ProjectPersistence reads and deletes', () => {
  it('lists newest first, loads, and deletes a project with its three files', async () => {
    store.queueSave(project(A, 'old', '2026-01-01T00:00:00.000Z'));
    store.queueSave(project(B, 'new', '2026-02-01T00:00:00.000Z'));
    await elapse(1000);
    store.queueSave(project(A, 'old2', '2026-01-02T00:00:00.000Z'));
    await elapse(1000);
    fs.files.set(`${file(A)}.tmp`, 'left over');
    expect((await store.loadAll()).map((e) => e.name)).toEqual(['new', 'old2']);
    expect((await store.loadProject(A))?.name).toBe('old2');
    await store.deleteProject(A);
    expect([...fs.files.keys()].filter((p) => p.includes(A))).toEqual([]);
    expect((await store.loadAll()).map((e) => e.id)).toEqual([B]);
    expect(await store.loadProject(A)).toBeNull();
    expect(fs.json('projects/index.json')).toMatchObject([{ id: B }]);
  });

  it('lists a project queued a moment ago, and one whose write failed, before the index holds it', async () => {
    await store.init();
    store.queueSave(project(A, 'written', '2026-01-01T00:00:00.000Z'));
    await elapse(1000);
    store.queueSave(project(B, 'just made', '2026-03-01T00:00:00.000Z'));
    store.queueSave(project(A, 'renamed', '2026-02-01T00:00:00.000Z'));
    expect((await store.loadAll()).map((e) => e.name)).toEqual(['just made', 'renamed']);
    fs.failWhen = (op, path) => op === 'writeText' && path === `${file(B)}.tmp`;
    await elapse(1000);
    expect((await store.loadAll()).map((e) => e.name)).toEqual(['just made', 'renamed']);
    fs.failWhen = null;
    await elapse(1000);
    expect((await store.loadAll()).map((e) => e.name)).toEqual(['just made', 'renamed']);
    expect(fs.json('projects/index.json')).toMatchObject([{ name: 'renamed' }, { name: 'just made' }]);
  });

  it('a delete that fails rejects with its cause, keeps the entry and leaves the queue working', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    store.queueSave(project(A, 'a'));
    await elapse(1000);
    fs.failWhen = (op) => op === 'remove';
    await expect(store.deleteProject(A)).rejects.toThrow(`remove ${file(A)} failed`);
    fs.failWhen = null;
    expect((await store.loadAll()).map((e) => e.id)).toEqual([A]);
    store.queueSave(project(B, 'b'));
    await elapse(1000);
    expect((await store.loadAll()).map((e) => e.id).sort()).toEqual([A, B].sort());
  });

  it('a delete drops a queued save of the same project', async () => {
    store.queueSave(project(A, 'a'));
    await store.deleteProject(A);
    await elapse(1000);
    expect(fs.files.has(file(A))).toBe(false);
  });

  it('loads from .bak when the file is missing or broken', async () => {
    await store.init();
    fs.files.set(`${file(A)}.bak`, JSON.stringify(project(A, 'saved')));
    expect((await store.loadProject(A))?.name).toBe('saved');
    fs.files.set(file(A), '{"trunc');
    expect((await store.loadProject(A))?.name).toBe('saved');
  });

  it.each([
    ['missing, with a backup', undefined, JSON.stringify([{ id: B, name: 'from bak', updatedAt: 'u', createdAt: 'c' }]), ['from bak']],
    ['broken, with a broken backup', '[{', 'nope', ['a', 'b']],
    ['missing, no backup', undefined, undefined, ['a', 'b']],
  ])('rebuilds an index that is %s', async (_name, index, bak, names) => {
    const a = project(A, 'a');
    const b = { ...project(B, 'b'), createdAt: '2026-03-01T00:00:00.000Z' };
    fs.files.set(file(B), JSON.stringify(b));
    fs.files.set(file(A), JSON.stringify(a));
    fs.files.set(`${file(A)}.bak`, JSON.stringify(a));
    fs.files.set('projects/notes.txt', 'x');
    if (index !== undefined) fs.files.set('projects/index.json', index);
    if (bak !== undefined) fs.files.set('projects/index.json.bak', bak);
    fs.dirs.add('projects');
    expect((await store.loadAll()).map((e) => e.name).sort()).toEqual(names);
    expect(fs.writes).toEqual([]);
  });

  it('tries a failed start again at the next operation', async () => {
    fs.failWhen = (op) => op === 'mkdir';
    expect(await store.loadAll()).toEqual([]);
    expect(store.isInitialised).toBe(false);
    fs.failWhen = null;
    await store.init();
    expect(store.isInitialised).toBe(true);
    expect(fs.dirs.has('projects')).toBe(true);
  });
});

describe('LegacyMigration at start', () => {
  const legacy = { [A]: project(A, 'one'), [B]: project(B, 'two') };

  it('moves two legacy projects into pretty files and index, then the next pass writes the index compactly', async () => {
    storage.setItem(LEGACY_KEY, JSON.stringify(legacy));
    await store.init();
    expect(fs.files.get(file(A))).toBe(JSON.stringify(legacy[A], null, 2));
    expect(fs.files.get('projects/index.json')).toContain('\n  ');
    expect(storage.getItem(LEGACY_KEY)).toBeNull();
    expect(storage.getItem(MIGRATION_COMPLETE_KEY)).toBe('true');
    expect((await store.loadAll()).length).toBe(2);
    store.queueSave(project(A, 'one'));
    await elapse(1000);
    expect(fs.files.get('projects/index.json')).not.toContain('\n');
  });

  it.each([
    ['no legacy key', null, false, [], null],
    ['legacy key and an existing index', JSON.stringify(legacy), true, ['projects/index.json'], null],
  ])('with %s only sets the flag', async (_name, value, hasIndex, files, legacyAfter) => {
    if (value) storage.setItem(LEGACY_KEY, value);
    if (hasIndex) fs.files.set('projects/index.json', '[]');
    await store.init();
    expect([...fs.files.keys()]).toEqual(files);
    expect(storage.getItem(MIGRATION_COMPLETE_KEY)).toBe('true');
    expect(storage.getItem(LEGACY_KEY)).toBe(legacyAfter);
  });

  it('leaves the keys for the next start when the move fails', async () => {
    storage.setItem(LEGACY_KEY, '{broken');
    await store.init();
    expect(storage.getItem(LEGACY_KEY)).toBe('{broken');
    expect(storage.getItem(MIGRATION_COMPLETE_KEY)).toBeNull();
    expect(console.error).toHaveBeenCalledWith('[MigrationService] Migration failed:', expect.anything());
  });

  it('gives a legacy project with an unsafe id a fresh one', async () => {
    storage.setItem(LEGACY_KEY, JSON.stringify({ '../settings': project('../settings', 'evil') }));
    await store.init();
    const [entry] = await store.loadAll();
    expect(entry.id).toMatch(/^[0-9a-f-]{36}$/);
    expect([...fs.files.keys()].sort()).toEqual([file(entry.id), 'projects/index.json']);
  });
});
