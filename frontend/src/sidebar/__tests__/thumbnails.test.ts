import { describe, expect, it } from 'vitest';
import { thumbnailRoute, thumbnailSource } from '../PageThumbnail';
import { warmThumbnail } from '../thumbnailWarm';

describe('thumbnail images', () => {
  it.each([
    ['the stored PNG of that index', ['AAA', 'BBB'], 1, 'data:image/png;base64,BBB'],
    ['the page route when the entry has none for that index', ['AAA'], 1, 'korvanel://localhost/page/doc/1.png?zoom=0.15'],
    ['the page route without stored thumbnails', undefined, 0, 'korvanel://localhost/page/doc/0.png?zoom=0.15'],
    ['the page route for an empty stored text', [''], 0, 'korvanel://localhost/page/doc/0.png?zoom=0.15'],
  ])('%s', (_name, stored, index, src) => {
    expect(thumbnailSource('doc', index, stored)).toBe(src);
  });

  it.each([
    ['added, before any opening again, nothing', 0, 'korvanel://localhost/page/doc/0.png?zoom=0.15'],
    ['opened again, its revision, so no image of the file before is reused', 2, 'korvanel://localhost/page/doc/0.png?zoom=0.15&rev=2'],
  ])('revision of the document: %s', (_name, revision, src) => {
    expect(thumbnailSource('doc', 0, undefined, revision)).toBe(src);
    expect(thumbnailSource('doc', 0, ['AAA'], revision)).toBe('data:image/png;base64,AAA');
  });

  it('asks the PNG route, not the raw RGBA one', () => {
    expect(thumbnailRoute('d-1', 12)).toBe('/page/d-1/12.png?zoom=0.15');
  });
});

describe('thumbnail warming', () => {
  it('warms one image at a time, in the order asked, and goes on after a failure', async () => {
    const events: string[] = [];
    const pending: (() => void)[] = [];
    const call = (command: string, args: Record<string, unknown>) => {
      events.push(`start ${command} ${JSON.stringify(args)}`);
      return new Promise<unknown>((resolve, reject) => {
        pending.push(() => {
          events.push(`end ${String(args.pages)}`);
          if (args.pages && (args.pages as number[])[0] === 1) reject('failed');
          else resolve(null);
        });
      });
    };
    const tick = () => new Promise((r) => setTimeout(r, 0));
    const done = [warmThumbnail('d', 0, 0.15, call), warmThumbnail('d', 1, 0.15, call), warmThumbnail('d', 2, 0.15, call)];
    await tick();
    expect(events).toEqual(['start prefetch_thumbnails {"id":"d","pages":[0],"zoom":0.15}']);
    for (let i = 0; i < 3; i++) {
      pending.shift()!();
      await tick();
    }
    await expect(Promise.all(done)).resolves.toEqual([undefined, undefined, undefined]);
    expect(events).toEqual([
      'start prefetch_thumbnails {"id":"d","pages":[0],"zoom":0.15}',
      'end 0',
      'start prefetch_thumbnails {"id":"d","pages":[1],"zoom":0.15}',
      'end 1',
      'start prefetch_thumbnails {"id":"d","pages":[2],"zoom":0.15}',
      'end 2',
    ]);
  });
});
