import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AutoCountCandidate } from '../../tools/types';
import { fakeStore } from './fakeStore';

const candidate = (id: string, pageId = 'doc:0'): AutoCountCandidate => ({
  id,
  pageId,
  center: { x: 5, y: 5 },
  bbox: { x: 0, y: 0, width: 10, height: 10 },
  score: 0.9,
  status: 'accepted',
});
const REGION = { x: 1, y: 2, width: 30, height: 40 };

function withAutoCount() {
  const t = fakeStore();
  const s = () => t.store.getState();
  s().createProject('Job');
  s().setCurrentPageId('doc:0');
  s().startAutoCount('m1');
  s().setAutoCountRegion(REGION);
  s().setAutoCountCandidates([candidate('a'), candidate('b')]);
  s().setAutoCountThreshold(0.6);
  return s;
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('the auto-count and batch-rename keys', () => {
  it('startAutoCount opens the panel for its target, ends batch rename and recording', () => {
    const t = fakeStore();
    const s = () => t.store.getState();
    s().setIsBatchRenameActive(true);
    s().setBatchRenameRegion(REGION);
    t.store.setState({ recordingMarkupId: 'r1', autoCountThreshold: 0.5 });
    s().startAutoCount('m1');
    expect(s()).toMatchObject({
      isAutoCountActive: true,
      autoCountRegion: null,
      autoCountTargetMarkupId: 'm1',
      autoCountCandidates: [],
      autoCountThreshold: 0.78,
      isBatchRenameActive: false,
      batchRenameRegion: null,
      recordingMarkupId: null,
    });
    s().startAutoCount();
    expect(s().autoCountTargetMarkupId).toBeNull();
  });

  it.each([
    ['clearAutoCount', (s: ReturnType<typeof withAutoCount>) => s().clearAutoCount(), { isAutoCountActive: false, autoCountTargetMarkupId: null, autoCountThreshold: 0.78 }],
    ['another tool', (s: ReturnType<typeof withAutoCount>) => s().setActiveTool('ruler'), { isAutoCountActive: false, autoCountTargetMarkupId: null, activeTool: 'ruler' }],
    ['batch rename', (s: ReturnType<typeof withAutoCount>) => s().setIsBatchRenameActive(true), { isAutoCountActive: false, isBatchRenameActive: true }],
    ['another page', (s: ReturnType<typeof withAutoCount>) => s().setCurrentPageId('doc:1'), { isAutoCountActive: true, autoCountTargetMarkupId: 'm1', autoCountThreshold: 0.6 }],
  ])('%s drops the sample box and the candidates', (_name, act, expected) => {
    const s = withAutoCount();
    act(s);
    expect(s()).toMatchObject({ autoCountRegion: null, autoCountCandidates: [], ...expected });
  });

  it('the same page again keeps the sample box and the candidates', () => {
    const s = withAutoCount();
    s().setCurrentPageId('doc:0');
    expect(s().autoCountRegion).toEqual(REGION);
    expect(s().autoCountCandidates).toHaveLength(2);
  });

  it('a candidate is patched by id and appended; a tool change also ends batch rename', () => {
    const s = withAutoCount();
    s().updateAutoCountCandidate('b', { status: 'rejected', userModified: true });
    s().addAutoCountCandidate(candidate('c'));
    expect(s().autoCountCandidates.map((c) => [c.id, c.status, c.userModified ?? false])).toEqual([
      ['a', 'accepted', false],
      ['b', 'rejected', true],
      ['c', 'accepted', false],
    ]);
    s().setIsBatchRenameActive(true);
    s().setBatchRenameRegion(REGION);
    s().setActiveTool('select');
    expect(s()).toMatchObject({ isBatchRenameActive: false, batchRenameRegion: null });
  });

  it('the search highlights are set and emptied', () => {
    const t = fakeStore();
    const hit = { ul: [0, 0], ur: [1, 0], lr: [1, 1], ll: [0, 1] } as const;
    t.store.getState().setSearchHighlights([structuredClone(hit) as never]);
    expect(t.store.getState().searchHighlights).toHaveLength(1);
    t.store.getState().clearSearchHighlights();
    expect(t.store.getState().searchHighlights).toEqual([]);
  });
});
