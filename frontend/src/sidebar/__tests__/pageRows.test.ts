import { describe, expect, it } from 'vitest';
import type { MarkupData } from '../../markups/types';
import type { PdfEntry } from '../../project/types';
import { draggedWidth, listPageIndices, pageHasTakeoffs, pdfHasTakeoffs, renameAction, sidebarMinWidth, thumbnailPageIndices } from '../pageRows';

const pdf = (pageCount: number, deletedPageIndices?: number[]): PdfEntry => ({ id: 'd', name: 'd.pdf', pageCount, fileSize: 0, path: '/d.pdf', url: '', deletedPageIndices });

describe('page rows', () => {
  it.each([
    ['all pages', pdf(4), [0, 1, 2, 3], [0, 1, 2, 3]],
    ['deleted pages hidden in both views', pdf(5, [1, 3]), [0, 2, 4], [0, 2, 4]],
    ['a page count of 0: one row, no card', pdf(0), [0], []],
    ['every page deleted', pdf(2, [0, 1]), [], []],
  ])('%s', (_name, entry, rows, cards) => {
    expect(listPageIndices(entry)).toEqual(rows);
    expect(thumbnailPageIndices(entry)).toEqual(cards);
  });
});

describe('takeoff marks', () => {
  const m = { id: 'm' } as MarkupData;
  const markups = { 'a:0': [], 'a:2': [m], 'ab:1': [m], 'b:0': [] };
  it.each([
    ['a', true],
    ['b', false],
    ['ab', true],
    ['c', false],
  ])('PDF %s marked: %s', (id, marked) => {
    expect(pdfHasTakeoffs(markups, id)).toBe(marked);
  });
  it.each([
    ['a:2', true],
    ['a:0', false],
    ['a:1', false],
  ])('page %s marked: %s', (id, marked) => {
    expect(pageHasTakeoffs(markups, id)).toBe(marked);
  });
});

describe('inline rename', () => {
  it.each([
    ['doc:3', '  Level 2  ', { kind: 'page', id: 'doc:3', name: 'Level 2' }],
    ['doc:3', '   ', null],
    ['doc', ' Plans A.pdf ', { kind: 'pdf', id: 'doc', name: 'Plans A.pdf' }],
    ['doc', '', null],
  ])('%s renamed to %j', (id, text, expected) => {
    expect(renameAction(id, text)).toEqual(expected);
  });
});

describe('panel width while dragging', () => {
  it.each([
    [300, 244],
    [100, 200],
    [1000, 400],
    [200, 280, 280],
  ])('pointer at %i gives %i', (x, width, min?) => {
    expect(draggedWidth(x, min)).toBe(width);
  });

  it.each([
    ['properties with an edit open', 'properties', true, 280],
    ['properties', 'properties', false, 200],
    ['another view while an edit flag is left on', 'pages', true, 200],
  ])('least width: %s', (_name, view, editing, min) => {
    expect(sidebarMinWidth(view, editing)).toBe(min);
  });
});
