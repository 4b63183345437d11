import { describe, expect, it } from 'vitest';
import { MarkupIndexSync } from '../MarkupIndexSync';

describe('MarkupIndexSync ordering', () => {
  it('sends each call after the previous one has ended, even when that one failed', async () => {
    const log: string[] = [];
    let release!: () => void;
    const slowAdd = new Promise<void>((r) => (release = r));
    const invoke = async (command: string) => {
      log.push(`start ${command}`);
      if (command === 'markup_add') await slowAdd.then(() => Promise.reject('add failed'));
      log.push(`end ${command}`);
      return 0 as never;
    };
    const sync = new MarkupIndexSync(invoke as never);
    const markup = { id: 'm', type: 'note' as const, pageId: 'p:0', paths: [], properties: {} };
    const warn = console.warn;
    console.warn = () => {};
    sync.syncMarkupAdd(markup);
    sync.syncMarkupDelete('p:0', 'm');
    const loaded = sync.bulkLoad({});
    await Promise.resolve();
    expect(log).toEqual(['start markup_add']);
    release();
    await loaded;
    console.warn = warn;
    expect(log).toEqual(['start markup_add', 'start markup_delete', 'end markup_delete', 'start markup_bulk_load', 'end markup_bulk_load']);
  });
});
