import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { fakeStore } from '../../store/__tests__/fakeStore';
import { IDENTITY } from '../affine';
import { comparablePages } from '../comparePages';

const pdf = (id: string, name: string, pageCount: number, deletedPageIndices?: number[]) => ({ id, name, pageCount, fileSize: 0, path: `/p/${name}`, url: '', deletedPageIndices });

function storeOn(pdfs: ReturnType<typeof pdf>[], currentPageId: string) {
  const t = fakeStore();
  const project = { id: 'p', name: 'P', pdfs, markups: {}, pageMetadata: { 'b:1': { name: 'A-101 rev B' } }, createdAt: '', updatedAt: '' } as unknown as Project;
  t.store.setState({ currentProject: project, currentPageId });
  return { store: t.store, state: () => t.store.getState() };
}

const TWO_DOCS = [pdf('a', 'rev-a.pdf', 2, [1]), pdf('b', 'rev-b.pdf', 3, [0])];

describe('compare target pages', () => {
  it('lists every other live page in document order, labelled by document and page', () => {
    const t = storeOn(TWO_DOCS, 'a:0');
    expect(comparablePages(t.state().currentProject, 'a:0')).toEqual([
      { pageId: 'b:1', label: 'rev-b.pdf - A-101 rev B' },
      { pageId: 'b:2', label: 'rev-b.pdf - Page 3' },
    ]);
    expect(comparablePages(t.state().currentProject, 'b:1').map((p) => p.pageId)).toEqual(['a:0', 'b:2']);
  });

  it.each([
    ['no target given: the first other page', TWO_DOCS, undefined, 'b:1'],
    ['a chosen target', TWO_DOCS, 'b:2', 'b:2'],
    ['a one-page project: none', [pdf('a', 'one.pdf', 1)], undefined, null],
  ])('startCompare, %s', (_name, pdfs, target, expected) => {
    const t = storeOn(pdfs, 'a:0');
    t.state().setCompareOpacity(0.5);
    t.state().setCompareLayerVisibility('base', false);
    t.state().nudgeCompare({ x: 3, y: 4 });
    t.state().startCompare(target);
    expect(t.state().compare).toEqual({ active: true, targetPageId: expected, opacity: 0.5, showBase: false, showOverlay: true, alignmentMode: 'page', transform: IDENTITY, pointPairs: [], pendingPoint: null });
  });

  it('starting takes the canvas from the drawing tools and stops recording', () => {
    const t = storeOn(TWO_DOCS, 'a:0');
    t.store.setState({ activeTool: 'area', recordingMarkupId: 'm1' });
    t.state().startCompare();
    expect(t.state()).toMatchObject({ activeTool: 'select', recordingMarkupId: null });
    t.store.setState({ activeTool: 'count' });
    t.state().setCompareAlignmentMode('points');
    expect(t.state().activeTool).toBe('select');
  });

  it('starting or choosing an alignment closes the auto-count and batch-rename panels', () => {
    const t = storeOn(TWO_DOCS, 'a:0');
    const box = { x: 1, y: 2, width: 30, height: 40 };
    t.store.setState({ activeTool: 'select', isAutoCountActive: true, autoCountRegion: box, isBatchRenameActive: true, batchRenameRegion: box });
    t.state().startCompare();
    expect(t.state()).toMatchObject({ isAutoCountActive: false, autoCountRegion: null, isBatchRenameActive: false, batchRenameRegion: null });
    t.store.setState({ isAutoCountActive: true, autoCountRegion: box });
    t.state().setCompareAlignmentMode('drag');
    expect(t.state()).toMatchObject({ isAutoCountActive: false, autoCountRegion: null });
  });
});

describe('compare state machine', () => {
  const started = () => {
    const t = storeOn(TWO_DOCS, 'a:0');
    t.state().startCompare();
    return t;
  };

  it.each([
    [0.1, 0.2],
    [0.2, 0.2],
    [0.55, 0.55],
    [1.4, 1],
    [Number.NaN, 0.92],
  ])('opacity %s is stored as %s', (value, stored) => {
    const t = started();
    t.state().setCompareOpacity(value);
    expect(t.state().compare.opacity).toBe(stored);
  });

  it('a nudge in page mode switches to drag; nudges add up; page mode drops the shift again', () => {
    const t = started();
    t.state().nudgeCompare({ x: 5, y: 0 });
    t.state().nudgeCompare({ x: 0, y: -5 });
    expect(t.state().compare).toMatchObject({ alignmentMode: 'drag', transform: { ...IDENTITY, tx: 5, ty: -5 } });
    t.state().setCompareAlignmentMode('drag');
    expect(t.state().compare.transform.tx).toBe(5);
    t.state().setCompareAlignmentMode('page');
    expect(t.state().compare.transform).toEqual(IDENTITY);
  });

  it('three point pairs align the overlay and switch to drag', () => {
    const t = started();
    t.state().setCompareAlignmentMode('points');
    expect(t.state().compare.pendingPoint).toEqual({ step: 'base', index: 0 });
    const base = [[10, 20], [110, 20], [10, 120]];
    const overlay = [[0, 0], [100, 0], [0, 100]];
    for (let i = 0; i < 3; i++) {
      t.state().recordCompareAlignmentPoint({ x: base[i][0], y: base[i][1] });
      expect(t.state().compare.pendingPoint).toEqual({ step: 'overlay', index: i });
      // A nudge while collecting keeps the pending point.
      if (i === 1) t.state().nudgeCompare({ x: 0, y: 0 });
      t.state().recordCompareAlignmentPoint({ x: overlay[i][0], y: overlay[i][1] });
    }
    expect(t.state().compare).toMatchObject({ alignmentMode: 'drag', pendingPoint: null, transform: { a: 1, b: 0, c: 0, d: 1, tx: 10, ty: 20 } });
    // Outside points mode a point changes nothing.
    const before = t.state().compare;
    t.state().recordCompareAlignmentPoint({ x: 1, y: 1 });
    expect(t.state().compare).toBe(before);
  });

  it.each([
    ['overlay points on one line', [[10, 20], [110, 20], [10, 120]], [[0, 0], [50, 50], [100, 100]]],
    ['base points on one line', [[0, 0], [50, 0], [100, 0]], [[0, 0], [100, 0], [0, 100]]],
  ])('%s: the transform stays, collecting stops in points mode', (_name, base, overlay) => {
    const t = started();
    t.state().nudgeCompare({ x: 7, y: 7 });
    t.state().setCompareAlignmentMode('points');
    for (let i = 0; i < 3; i++) {
      t.state().recordCompareAlignmentPoint({ x: base[i][0], y: base[i][1] });
      t.state().recordCompareAlignmentPoint({ x: overlay[i][0], y: overlay[i][1] });
    }
    expect(t.state().compare).toMatchObject({ alignmentMode: 'points', pendingPoint: null, transform: IDENTITY });
    expect(t.state().compare.pointPairs).toHaveLength(3);
  });

  it('stop keeps target and transform; a new target or a reset drops the alignment', () => {
    const t = started();
    t.state().nudgeCompare({ x: 5, y: 5 });
    t.state().stopCompare();
    expect(t.state().compare).toMatchObject({ active: false, targetPageId: 'b:1', alignmentMode: 'page', transform: { tx: 5, ty: 5 } });
    t.state().startCompare();
    t.state().nudgeCompare({ x: 5, y: 5 });
    t.state().setCompareTargetPage('b:2');
    expect(t.state().compare).toMatchObject({ targetPageId: 'b:2', alignmentMode: 'page', transform: IDENTITY });
    t.state().setCompareAlignmentMode('points');
    t.state().recordCompareAlignmentPoint({ x: 1, y: 2 });
    t.state().resetCompareAlignment();
    expect(t.state().compare).toMatchObject({ alignmentMode: 'page', pointPairs: [], pendingPoint: null });
  });
});
