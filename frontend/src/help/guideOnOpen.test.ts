import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStore } from '../store/__tests__/fakeStore';
import { openGuideOnProjectOpen } from './guideOnOpen';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const file = (id: string) => JSON.stringify({ version: '1.0', project: { id, name: id, pdfs: [], markups: {}, pageMetadata: {}, createdAt: '', updatedAt: '' } });
const ids: Record<string, string> = {
  a: '11111111-1111-4111-8111-111111111111',
  b: '22222222-2222-4222-8222-222222222222',
};

type Step = 'open a' | 'open b' | 'new project' | 'delete current' | 'guide off' | 'guide on';

/** Runs the steps from a window with no project current; the number of times the guide opened. */
async function guideOpens(steps: Step[]): Promise<number> {
  const t = fakeStore({ answers: { load_project_bundle: (a) => file(ids[String(a.path)]), close_documents: () => null } });
  const s = () => t.store.getState();
  let opened = 0;
  const stop = openGuideOnProjectOpen(t.store, () => opened++);
  for (const step of steps) {
    if (step === 'open a' || step === 'open b') await s().openProjectByPath(step.slice(5));
    else if (step === 'new project') s().createProject('New');
    else if (step === 'delete current') await s().deleteProject(s().currentProject!.id);
    else s().setShowHelpGuideOnStartup(step === 'guide on');
  }
  stop();
  return opened;
}

describe('the help guide opening by itself', () => {
  it.each<[string, Step[], number]>([
    ['the first project opened', ['open a'], 1],
    ['another opened straight after it', ['open a', 'open b'], 1],
    ['the same project opened again', ['open a', 'open a'], 1],
    ['a project opened after a new one was made', ['new project', 'open a'], 0],
    ['a new project made and another opened', ['open a', 'new project', 'open b'], 1],
    ['a project opened after the current one was deleted', ['open a', 'delete current', 'open b'], 2],
    ['the preference off', ['guide off', 'open a', 'delete current', 'open b'], 0],
    ['the preference turned on with a project current', ['guide off', 'open a', 'guide on', 'open b'], 0],
  ])('%s', async (_name, steps, expected) => {
    expect(await guideOpens(steps)).toBe(expected);
  });
});
