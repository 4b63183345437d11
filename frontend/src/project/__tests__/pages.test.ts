import { describe, expect, it } from 'vitest';
import { isUuid } from '../ids';
import { createProject } from '../newProject';
import { pageDisplayName, pageIdOf, parsePageId } from '../pageIds';

describe('new projects', () => {
  it('start empty, with the trimmed name, a UUID and both times set', () => {
    const project = createProject('  Office fit-out ', '2026-12-18T20:00:00.000Z');
    expect(Object.keys(project)).toEqual(['id', 'name', 'pdfs', 'markups', 'pageMetadata', 'createdAt', 'updatedAt']);
    expect(isUuid(project.id)).toBe(true);
    expect(project).toMatchObject({ name: 'Office fit-out', createdAt: '2026-12-18T20:00:00.000Z', updatedAt: '2026-12-18T20:00:00.000Z' });
  });
});

describe('page ids', () => {
  it.each([
    ['doc-1:0', { documentId: 'doc-1', pageIndex: 0 }],
    ['doc-1:12', { documentId: 'doc-1', pageIndex: 12 }],
    ['a:b:3', { documentId: 'a:b', pageIndex: 3 }],
    ['default', null],
    ['doc-1', null],
    [':4', null],
    ['doc-1:x', null],
    ['doc-1:-1', null],
  ])('%j reads as %j', (pageId, expected) => {
    expect(parsePageId(pageId)).toEqual(expected);
  });

  it('round-trip and display names', () => {
    expect(parsePageId(pageIdOf('d', 7))).toEqual({ documentId: 'd', pageIndex: 7 });
    const project = { ...createProject('p'), pageMetadata: { 'd:0': { name: 'A-101 Ground floor' }, 'd:1': {} } };
    expect([0, 1, 2].map((i) => pageDisplayName(project, 'd', i))).toEqual(['A-101 Ground floor', 'Page 2', 'Page 3']);
  });
});
