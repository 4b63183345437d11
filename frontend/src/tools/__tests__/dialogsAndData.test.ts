import { describe, expect, it } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { continuationCopy } from '../continuation';
import { legendToggleRequest } from '../legendToggle';
import { noteCloseRequests, noteKeyAction, noteSubmitRequests } from '../noteDialog';
import { findSnapPoint } from '../snap';
import { TOOL_BUTTONS, toolForHotkey } from '../toolList';
import { monochromeToggleTooltip, snapToggleTooltip } from '../topBarTexts';
import { Canvas, PAGE_A } from './fakeHost';

const note = (text?: string): MarkupData => ({
  id: 'n1',
  type: 'note',
  pageId: PAGE_A,
  paths: [[{ x: 0, y: 0 }, { x: 10, y: 10 }]],
  properties: { fontSize: 14, ...(text === undefined ? {} : { text }) },
});

/** A new note as the note tool leaves it, then the dialog's way out. */
function noteAfter(submitted: string | null): MarkupData | null {
  const c = new Canvas();
  c.pick('note');
  c.clicks([[0, 0], [100, 0]]);
  const id = c.ofType('note')[0].id;
  if (submitted !== null) for (const r of noteSubmitRequests(c.store.findMarkup(id), submitted)) c.store.request(r);
  for (const r of noteCloseRequests(c.store.findMarkup(id))) c.store.request(r);
  return c.store.findMarkup(id);
}

describe('note dialog', () => {
  it.each([
    ['cancelled', null, null],
    ['submitted with blanks only', '   \n ', null],
    ['submitted with text', ' Verify\nfinish ', ' Verify\nfinish '],
  ])('a new note %s', (_what, submitted, text) => {
    const result = noteAfter(submitted);
    expect(result?.properties.text ?? null).toBe(text);
  });

  it.each([
    ['an existing note with text stays on close', note('Keep'), []],
    ['a note gone meanwhile', null, []],
    ['a blank note goes', note(' '), [{ kind: 'deleteMarkup', id: 'n1' }]],
  ])('%s', (_what, markup, requests) => {
    expect(noteCloseRequests(markup)).toEqual(requests);
  });

  it.each([
    ['Enter', false, 'submit'],
    ['Enter', true, 'newline'],
    ['Escape', false, 'close'],
    ['a', false, null],
  ] as const)('%s (Shift %s) is %s', (key, shift, action) => {
    expect(noteKeyAction(key, shift)).toBe(action);
  });
});

describe('tool list', () => {
  it('holds the top bar tools in order with their tooltips', () => {
    expect(TOOL_BUTTONS.map((b) => b.label)).toEqual(['Select', 'Segment', 'Linear', 'Area', 'Ruler', 'Count', 'Note', 'Draw', 'Highlight']);
  });

  it.each([
    ['1', 'area'],
    ['2', 'linear'],
    ['3', 'segment'],
    ['4', 'count'],
    ['5', 'note'],
    ['v', 'select'],
    ['V', 'select'],
    ['6', null],
  ])('key %s picks %s', (key, tool) => {
    expect(toolForHotkey(key)).toBe(tool);
  });
});

describe('toggle tooltips', () => {
  it.each([
    [snapToggleTooltip, true, 'Snap to point: ON (S)'],
    [snapToggleTooltip, false, 'Snap to point: OFF (S)'],
    [monochromeToggleTooltip, true, 'Monochrome PDF: ON (M)'],
    [monochromeToggleTooltip, false, 'Monochrome PDF: OFF (M)'],
  ])('%o %s', (tooltip, on, text) => {
    expect(tooltip(on)).toBe(text);
  });
});

describe('continuation copy', () => {
  const base = (type: MarkupData['type'], properties: MarkupData['properties']): MarkupData => ({
    id: 'orig',
    type,
    pageId: PAGE_A,
    paths: [[{ x: 0, y: 0 }]],
    properties: { name: 'Item', ...properties },
  });

  it.each<[MarkupData['type'], MarkupData['properties'], MarkupData['properties']]>([
    ['count', { count: 7 }, { count: 0, recordingGroupId: 'orig' }],
    ['area', { value: 50, holeIndices: [1] }, { value: 0, holeIndices: [], recordingGroupId: 'orig' }],
    ['linear', { value: 9 }, { value: 0, recordingGroupId: 'orig' }],
    ['segment', { value: 9, recordingGroupId: 'group' }, { value: 0, recordingGroupId: 'group' }],
  ])('of a %s', (type, properties, expected) => {
    const copy = continuationCopy(base(type, properties), 'new', 'doc:5');
    expect(copy).toMatchObject({ id: 'new', type, pageId: 'doc:5', paths: [] });
    expect(copy.properties).toEqual({ name: 'Item', ...properties, ...expected });
  });
});

describe('findSnapPoint', () => {
  const markup = (type: MarkupData['type'], points: [number, number][]): MarkupData => ({
    id: type,
    type,
    pageId: PAGE_A,
    paths: [points.map(([x, y]) => ({ x, y }))],
    properties: { hidden: true },
  });

  it.each([
    ['nearest of two', [markup('area', [[10, 0], [5, 0]])], { x: 5, y: 0 }],
    ['first on a tie', [markup('linear', [[-5, 0]]), markup('area', [[5, 0]])], { x: -5, y: 0 }],
    ['none at exactly the radius', [markup('area', [[12, 0]])], null],
    ['never a legend corner', [markup('legend', [[1, 0]])], null],
  ])('%s', (_what, markups, expected) => {
    expect(findSnapPoint({ x: 0, y: 0 }, markups)).toEqual(expected);
  });
});

describe('legend toggle', () => {
  it('adds the legend box, then removes it', () => {
    const c = new Canvas();
    const toggle = () => c.store.request(legendToggleRequest(c.store.pageMarkups(PAGE_A), PAGE_A, c.store.ui.toolDefaults.legend, () => 'legend1'));
    toggle();
    expect(c.ofType('legend')).toMatchObject([{ id: 'legend1', paths: [[{ x: 50, y: 50 }, { x: 350, y: 50 }, { x: 350, y: 450 }, { x: 50, y: 450 }]] }]);
    toggle();
    expect(c.ofType('legend')).toEqual([]);
  });
});
