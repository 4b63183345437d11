import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStore, openFileAnswer } from './fakeStore';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const settle = () => new Promise((r) => setTimeout(r, 0));

/** A project file's text: project `id` with PDFs of the given ids. */
function projectFile(id: string, pdfIds: string[]): string {
  const pdfs = pdfIds.map((d) => ({ id: d, name: `${d}.pdf`, pageCount: 1, fileSize: 0, path: `/plans/${d}.pdf`, url: '' }));
  return JSON.stringify({ version: '1.0', project: { id, name: id, pdfs, markups: {}, pageMetadata: {}, createdAt: '', updatedAt: '' } });
}

const A = '11111111-1111-4111-8111-111111111111';
const B = '22222222-2222-4222-8222-222222222222';
const files: Record<string, string> = {
  '/jobs/a.kvn': projectFile(A, ['a1', 'a2', 'shared']),
  '/jobs/b.kvn': projectFile(B, ['b1', 'shared']),
  '/jobs/c.kvn': projectFile('33333333-3333-4333-8333-333333333333', ['c1']),
};

function switcher(options: { viewerDocuments?: () => Promise<Set<string>>; openFile?: (args: Record<string, unknown>) => unknown } = {}) {
  const t = fakeStore({
    viewerDocuments: options.viewerDocuments,
    answers: {
      load_project_bundle: (a) => files[String(a.path)],
      open_file: options.openFile ?? (() => openFileAnswer(1)),
      close_documents: () => null,
    },
  });
  const closed = () => t.calls.filter((c) => c.command === 'close_documents').map((c) => c.args.ids);
  return { ...t, closed, open: (path: string) => t.store.getState().openProjectByPath(path) };
}

describe('documents of a project left', () => {
  it.each([
    ['another project opened', async (t: ReturnType<typeof switcher>) => t.open('/jobs/c.kvn'), [['a1', 'a2', 'shared']]],
    ['one sharing a document', async (t: ReturnType<typeof switcher>) => t.open('/jobs/b.kvn'), [['a1', 'a2']]],
    ['a new project made', async (t: ReturnType<typeof switcher>) => void t.store.getState().createProject('New'), [['a1', 'a2', 'shared']]],
    ['the project deleted', async (t: ReturnType<typeof switcher>) => t.store.getState().deleteProject(A), [['a1', 'a2', 'shared']]],
    ['the same project opened again', async (t: ReturnType<typeof switcher>) => t.open('/jobs/a.kvn'), []],
  ])('are closed on the native side when %s, but those still used', async (_name, leave, expected) => {
    const t = switcher();
    await t.open('/jobs/a.kvn');
    await settle();
    expect(t.closed()).toEqual([]);
    await leave(t);
    for (let i = 0; i < 5; i++) await settle();
    expect(t.closed()).toEqual(expected);
  });

  it('are closed only after the opens under way for them answered, and a later open waits for the close', async () => {
    const opens: Array<() => void> = [];
    const t = switcher({ openFile: () => new Promise((r) => opens.push(() => r(openFileAnswer(1)))) });
    await t.open('/jobs/c.kvn'); // its hydration is still opening c1
    await t.open('/jobs/b.kvn');
    await settle();
    expect(t.closed()).toEqual([]);
    while (opens.length) {
      opens.shift()!();
      for (let i = 0; i < 3; i++) await settle();
    }
    for (let i = 0; i < 5; i++) await settle();
    const order = t.calls.filter((c) => c.command === 'open_file' || c.command === 'close_documents').map((c) => `${c.command} ${JSON.stringify(c.args.ids ?? c.args.id)}`);
    expect(order.indexOf('close_documents ["c1"]')).toBeGreaterThan(order.indexOf('open_file "c1"'));
    expect(t.closed()).toEqual([['c1']]);
  });

  it('stay open while a viewer window draws from them, and close at a later switch once it is gone', async () => {
    let viewer = new Set(['a1', 'a2', 'shared']);
    const t = switcher({ viewerDocuments: async () => viewer });
    await t.open('/jobs/a.kvn');
    await t.open('/jobs/c.kvn');
    for (let i = 0; i < 5; i++) await settle();
    expect(t.closed()).toEqual([]);
    viewer = new Set();
    await t.open('/jobs/b.kvn');
    for (let i = 0; i < 5; i++) await settle();
    expect(t.closed()).toEqual([['a1', 'a2', 'c1']]);
  });

  it('of a project whose loading was overtaken are closed, but those the later one opens', async () => {
    const t = switcher();
    await t.open('/jobs/a.kvn');
    await t.open('/jobs/b.kvn');
    await t.persistence.whenIdle?.();
    t.calls.length = 0;
    const first = t.store.getState().loadProject(A);
    const second = t.store.getState().loadProject(B);
    await Promise.all([first, second]);
    for (let i = 0; i < 5; i++) await settle();
    expect(t.store.getState().currentProject?.id).toBe(B);
    expect(t.closed()).toEqual([['a1', 'a2']]);
  });
});

type Switcher = ReturnType<typeof switcher>;

describe('documents an upload opened for no current project', () => {
  /** Opens A, then uploads two plans whose opens answer when released, `between` running after the first. */
  async function uploadAcross(between: (t: Switcher) => Promise<unknown>, second: 'opens' | 'fails') {
    const held: Array<() => void> = [];
    const t = switcher({
      openFile: (a) => {
        if (!String(a.path).startsWith('/up/')) return openFileAnswer(1);
        return new Promise((resolve, reject) => held.push(() => (String(a.path).includes('two') && second === 'fails' ? reject('not a PDF') : resolve(openFileAnswer(1)))));
      },
    });
    await t.open('/jobs/a.kvn');
    for (let i = 0; i < 5; i++) await settle();
    const upload = t.store.getState().uploadPdfs([{ path: '/up/one.pdf', name: 'one.pdf' }, { path: '/up/two.pdf', name: 'two.pdf' }]);
    const release = async () => {
      while (held.length === 0) await settle();
      held.shift()!();
      for (let i = 0; i < 3; i++) await settle();
    };
    await release();
    await between(t);
    await release();
    const result = await upload;
    for (let i = 0; i < 8; i++) await settle();
    const opened = t.calls
      .filter((c) => c.command === 'open_file' && String(c.args.path).startsWith('/up/') && (second === 'opens' || c.args.path !== '/up/two.pdf'))
      .map((c) => String(c.args.id));
    return { t, result, opened, current: t.store.getState().currentProject };
  }

  it.each<[string, (t: Switcher) => Promise<unknown>, 'opens' | 'fails']>([
    ['its project left for another', async (t) => t.open('/jobs/c.kvn'), 'opens'],
    ['its project left for a new one', async (t) => void t.store.getState().createProject('New'), 'opens'],
    ['its project deleted', async (t) => t.store.getState().deleteProject(A), 'opens'],
    ['a later file of the call failing', async () => {}, 'fails'],
  ])('are closed on the native side: %s', async (_name, between, second) => {
    const { t, result, opened, current } = await uploadAcross(between, second);
    expect(result.ok).toBe(second === 'opens');
    expect(opened).toHaveLength(second === 'opens' ? 2 : 1);
    expect(t.closed().filter((ids) => opened.some((id) => (ids as string[]).includes(id)))).toEqual([opened]);
    expect(current?.pdfs.some((p) => opened.includes(p.id)) ?? false).toBe(false);
  });

  it('stay open when the upload reaches its project, which lists them', async () => {
    const { t, result, opened, current } = await uploadAcross(async () => {}, 'opens');
    expect(result.ok).toBe(true);
    expect(current?.pdfs.filter((p) => opened.includes(p.id))).toHaveLength(2);
    expect(t.closed().flat().filter((id) => opened.includes(String(id)))).toEqual([]);
  });
});
