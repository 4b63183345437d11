import { describe, expect, it } from 'vitest';
import { thumbnailRoute, thumbnailSource } from '../PageThumbnail';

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
