import { describe, expect, it } from 'vitest';
import { noteViewer, viewerDocuments } from '../openViewers';

describe('documents of open viewer windows', () => {
  it('are those of the viewers still there; a closed one is forgotten for good', async () => {
    noteViewer('viewer-1', ['a', 'b']);
    noteViewer('viewer-2', ['c']);
    const cases: Array<[string[], string[]]> = [
      [['main', 'viewer-1', 'viewer-2'], ['a', 'b', 'c']],
      [['main', 'viewer-2'], ['c']],
      [['main', 'viewer-1', 'viewer-2'], ['c']], // a label seen again is another window
      [['main'], []],
    ];
    for (const [live, expected] of cases) expect([...(await viewerDocuments(async () => live))].sort()).toEqual(expected);
  });
});
