import { describe, expect, it } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { continueRecordingChange, startCutoutChange } from '../toolSelection';
import { Canvas, PAGE_A, PAGE_B, square } from './fakeHost';

const recordedArea: MarkupData = {
  id: 'recorded',
  type: 'area',
  pageId: PAGE_A,
  paths: [square(0, 0, 100).map(([x, y]) => ({ x, y }))],
  properties: { name: 'Slab', value: 10000, holeIndices: [], unitCost: 4, subItems: [{ name: 'Mesh' }] },
};

function recordingOn(page: string): Canvas {
  const c = new Canvas();
  c.store.add(recordedArea);
  const change = continueRecordingChange(c.store.ui, c.store.markups, PAGE_A, recordedArea.id);
  if (change === null) throw new Error('no recording');
  c.store.apply(change);
  c.tools.toolChanged();
  c.store.ui.currentPageId = page;
  return c;
}

describe('recording into an item', () => {
  it('on its own page, new polygons become rings of the recorded markup', () => {
    const c = recordingOn(PAGE_A);
    c.clicks(square(500, 500, 10));
    c.key('Enter');
    expect(c.ofType('area')).toHaveLength(1);
    expect(c.ofType('area')[0].properties.value).toBe(10100);
  });

  it('on another page, a continuation copy there joins the item', () => {
    const c = recordingOn(PAGE_B);
    c.clicks(square(500, 500, 10));
    c.key('Enter');
    const copy = c.store.pageMarkups(PAGE_B)[0];
    expect(copy).toMatchObject({ type: 'area', pageId: PAGE_B, paths: [square(500, 500, 10).map(([x, y]) => ({ x, y }))] });
    expect(copy.properties).toMatchObject({ name: 'Slab', unitCost: 4, recordingGroupId: 'recorded', value: 100 });
    expect(copy.id).not.toBe('recorded');
    expect(c.store.ui.recordingMarkupId).toBe(copy.id);
    expect(c.store.ui.selectedMarkupIds).toEqual([copy.id]);
    expect(c.store.findMarkup('recorded')?.properties.value).toBe(10000);
  });

  it('the copy does not share its lists with the recorded markup', () => {
    const c = recordingOn(PAGE_B);
    c.click(500, 500);
    const copy = c.store.pageMarkups(PAGE_B)[0];
    expect(copy.properties.subItems).toEqual(recordedArea.properties.subItems);
    expect(copy.properties.subItems).not.toBe(recordedArea.properties.subItems);
  });

  it('a third page gets a copy of the same group, and the abandoned empty copy goes', () => {
    const c = recordingOn(PAGE_B);
    c.click(500, 500);
    c.store.ui.currentPageId = 'doc:2';
    c.clicks(square(0, 0, 10));
    c.key('Enter');
    expect(c.store.pageMarkups(PAGE_B)).toEqual([]);
    expect(c.store.pageMarkups('doc:2')[0].properties.recordingGroupId).toBe('recorded');
  });

  it('a tool change ends the recording', () => {
    const c = recordingOn(PAGE_A);
    c.pick('linear');
    expect(c.store.ui.recordingMarkupId).toBeNull();
    c.clicks([[0, 500], [100, 500]]);
    c.key('Enter');
    expect(c.ofType('linear')).toHaveLength(1);
    expect(c.ofType('area')).toHaveLength(1);
  });

  it('only a markup on the current page can be recorded into', () => {
    const c = new Canvas();
    c.store.add(recordedArea);
    expect(continueRecordingChange(c.store.ui, c.store.markups, PAGE_B, recordedArea.id)).toBeNull();
  });
});

describe('choosing tools', () => {
  it.each([
    ['count on a page without a scale warns and keeps select', 'count', false, { activeTool: 'select', showScaleRequiredWarning: true }],
    ['area on a page without a scale warns', 'area', false, { activeTool: 'select', showScaleRequiredWarning: true }],
    ['ruler needs no scale', 'ruler', false, { activeTool: 'ruler', showScaleRequiredWarning: false }],
    ['count with a scale', 'count', true, { activeTool: 'count', showScaleRequiredWarning: false }],
  ] as const)('%s', (_what, tool, scaled, expected) => {
    const c = new Canvas();
    if (!scaled) c.store.project = { ...c.store.project, pageMetadata: {} };
    c.pick(tool);
    expect(c.store.ui).toMatchObject(expected);
  });

  it('"Record to this item" on a page without a scale switches anyway', () => {
    const c = new Canvas();
    c.store.project = { ...c.store.project, pageMetadata: {} };
    c.store.add({ ...recordedArea, type: 'count', properties: { count: 1 } });
    c.store.apply(continueRecordingChange(c.store.ui, c.store.markups, PAGE_A, recordedArea.id)!);
    expect(c.store.ui).toMatchObject({ activeTool: 'count', recordingMarkupId: 'recorded', selectedMarkupIds: ['recorded'] });
  });

  it.each([
    ['select, area, linear', ['area', 'linear'], 'area'],
    ['area, select, select', ['area', 'select', 'select'], 'area'],
    ['count, select, ruler', ['count', 'select', 'ruler'], 'count'],
  ] as const)('the last tool after %s', (_what, tools, last) => {
    const c = new Canvas();
    for (const tool of tools) c.pick(tool);
    expect(c.store.ui.lastActiveTool).toBe(last);
  });

  it('choosing a tool switches off recording, cut-out mode and both panels', () => {
    const c = new Canvas();
    c.store.ui = {
      ...c.store.ui,
      recordingMarkupId: 'x',
      isCutoutMode: true,
      isBatchRenameActive: true,
      batchRenameRegion: { x: 0, y: 0, width: 9, height: 9 },
      isAutoCountActive: true,
      autoCountTargetMarkupId: 'x',
    };
    c.pick('ruler');
    expect(c.store.ui).toMatchObject({
      recordingMarkupId: null,
      isCutoutMode: false,
      isBatchRenameActive: false,
      batchRenameRegion: null,
      isAutoCountActive: false,
      autoCountTargetMarkupId: null,
    });
  });

  it('startCutout selects the area and turns to the area tool', () => {
    expect(startCutoutChange('a1')).toEqual({ state: { cutoutParentId: 'a1', isCuttingOut: true, activeTool: 'area' }, selection: ['a1'] });
  });
});

describe('recording and the value rule', () => {
  it('a continuation copy whose first segment measures nothing goes, and recording stops', () => {
    const c = new Canvas();
    c.store.add({ id: 'seg', type: 'segment', pageId: PAGE_A, paths: [[{ x: 0, y: 0 }, { x: 100, y: 0 }]], properties: { value: 100 } });
    c.store.apply(continueRecordingChange(c.store.ui, c.store.markups, PAGE_A, 'seg')!);
    c.tools.toolChanged();
    c.store.ui.currentPageId = PAGE_B;
    c.clicks([[500, 500], [500, 500]]);
    expect(c.store.pageMarkups(PAGE_B)).toEqual([]);
    expect(c.store.ui.recordingMarkupId).toBeNull();
    expect(c.store.findMarkup('seg')?.properties.value).toBe(100);
  });
});
