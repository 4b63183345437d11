import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStore, type FakeStoreOptions } from '../store/__tests__/fakeStore';
import { endSession } from './sessionEnd';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const ticks = async (n = 20) => {
  for (let i = 0; i < n; i++) await new Promise((r) => setTimeout(r, 0));
};

/** A project whose Save As has begun, and the session's end with the steps it took in order. */
async function endingWhileSaving(options: FakeStoreOptions) {
  const t = fakeStore(options);
  const project = t.store.getState().createProject('Job');
  const saving = t.store.getState().saveProjectAs();
  await ticks();
  const steps: string[] = [];
  const ending = endSession({
    leaveField: () => steps.push('field left'),
    flushStore: () => t.persistence.flush().then(() => void steps.push('store written')),
    fileWritesDone: () => t.store.getState().fileWritesDone(),
    closeWindow: async () => void steps.push('closed'),
  });
  await ticks();
  return { t, project, saving, ending, steps };
}

describe('the end of the session', () => {
  it.each([
    ['ends well', (finish: { ok: () => void; fail: () => void }) => finish.ok(), '/jobs/Job.kvn'],
    ['fails', (finish: { ok: () => void; fail: () => void }) => finish.fail(), undefined],
  ])('lets a save to the project file under way end first, which %s; the in-app store is written before and after', async (_name, end, filePath) => {
    const finish = { ok: () => {}, fail: () => {} };
    const write = () => new Promise<void>((ok, fail) => Object.assign(finish, { ok, fail: () => fail('disk full') }));
    const { t, project, saving, ending, steps } = await endingWhileSaving({ saveAnswer: '/jobs/Job.kvn', answers: { save_project_bundle: write } });
    expect(steps).toEqual(['field left', 'store written']);
    expect((await t.persistence.loadProject(project.id))?.name).toBe('Job');
    end(finish);
    await ending;
    expect(steps).toEqual(['field left', 'store written', 'store written', 'closed']);
    expect(await saving).toBe(filePath !== undefined);
    expect((await t.persistence.loadProject(project.id))?.projectFilePath).toBe(filePath);
  });

  it('does not wait for a save whose file is still being chosen', async () => {
    const { ending, steps } = await endingWhileSaving({ saveAnswer: new Promise(() => {}) });
    await ending;
    expect(steps).toEqual(['field left', 'store written', 'store written', 'closed']);
  });
});
