import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { isUuid } from '../ids';
import { parseProjectFile, serializeProjectFile } from '../projectFile';
import type { PdfEntry, Project } from '../types';

const SCHEME = 'korvanel://localhost';
const PROJECT_ID = '6f1c2a3b-4d5e-4f60-8a1b-2c3d4e5f6a7b';
const DOC_ID = '0b7e9f2c-1a2b-4c3d-9e8f-7a6b5c4d3e2f';

function pdf(overrides: Partial<PdfEntry> = {}): PdfEntry {
  return {
    id: DOC_ID,
    name: 'A-101.pdf',
    pageCount: 3,
    url: `${SCHEME}/page/${DOC_ID}`,
    fileSize: 2048,
    path: '/plans/A-101.pdf',
    thumbnails: ['iVBORw0KGgo='],
    ingestionStatus: 'completed',
    ...overrides,
  };
}

const markup = (pageId: string): MarkupData => ({
  id: 'm1',
  type: 'linear',
  pageId,
  paths: [[{ x: 0, y: 0 }, { x: 30, y: 40 }]],
  properties: { name: 'Wall', value: 50, unit: 'ft' },
});

function project(overrides: Partial<Project> = {}): Project {
  return {
    id: PROJECT_ID,
    name: 'Office fit-out',
    pdfs: [pdf()],
    markups: { [`${DOC_ID}:0`]: [markup(`${DOC_ID}:0`)], default: [markup('default')] },
    pageMetadata: { [`${DOC_ID}:0`]: { name: 'Ground floor' } },
    createdAt: '2026-12-01T08:00:00.000Z',
    updatedAt: '2026-12-02T09:30:00.000Z',
    ...overrides,
  };
}

function parsed(text: string): Project {
  const result = parseProjectFile(text, { schemeBase: SCHEME });
  if (!result.ok) throw new Error(result.error);
  return result.project;
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('serializeProjectFile', () => {
  it('writes version, then the project in record order with reduced PDF entries, indented by two spaces', () => {
    const text = serializeProjectFile(project({ jobInfo: jobInfo() }));
    const file = JSON.parse(text);
    expect(Object.keys(file)).toEqual(['version', 'project']);
    expect(file.version).toBe('1.0');
    expect(Object.keys(file.project)).toEqual([
      'id', 'name', 'pdfs', 'markups', 'pageMetadata', 'createdAt', 'updatedAt', 'jobInfo',
    ]);
    expect(Object.keys(file.project.pdfs[0])).toEqual(['id', 'name', 'pageCount', 'fileSize', 'path', 'url']);
    expect(file.project.pdfs[0].url).toBe('/plans/A-101.pdf');
    expect(text.split('\n').slice(0, 4)).toEqual(['{', '  "version": "1.0",', '  "project": {', `    "id": "${PROJECT_ID}",`]);
  });

  it.each([
    ['path wins over url', { path: '/p.pdf', url: `${SCHEME}/page/x` }, '/p.pdf'],
    ['no path keeps the url', { path: '', url: `${SCHEME}/page/x` }, `${SCHEME}/page/x`],
    ['no path and a blob url writes an empty url', { path: '', url: 'blob:app://localhost/1234' }, ''],
  ])('PDF url: %s', (_label, entry, expected) => {
    const file = JSON.parse(serializeProjectFile(project({ pdfs: [pdf(entry)] })));
    expect(file.project.pdfs[0].url).toBe(expected);
  });

  it('writes no jobInfo for a project without one, and keeps members it does not know where they were', () => {
    const withExtra = { ...project(), customMember: { a: 1 } };
    const file = JSON.parse(serializeProjectFile(withExtra));
    expect('jobInfo' in file.project).toBe(false);
    expect(Object.keys(file.project).at(-1)).toBe('customMember');
  });
});

describe('parseProjectFile', () => {
  it('round-trips a project: markups of every page (also "default"), metadata and job details', () => {
    const original = project({ jobInfo: jobInfo() });
    const back = parsed(serializeProjectFile(original));
    expect(back.markups).toEqual(original.markups);
    expect(back.pageMetadata).toEqual(original.pageMetadata);
    expect(back.jobInfo).toEqual(original.jobInfo);
    expect(Object.keys(back)).toEqual(Object.keys(original));
    expect(serializeProjectFile(back)).toBe(serializeProjectFile(original));
  });

  it('rebuilds PDF entries: six fields, no thumbnails or status, url for this platform', () => {
    const back = parsed(serializeProjectFile(project()));
    expect(back.pdfs).toEqual([
      { id: DOC_ID, name: 'A-101.pdf', pageCount: 3, fileSize: 2048, path: '/plans/A-101.pdf', url: `${SCHEME}/page/${DOC_ID}` },
    ]);
    expect(parsed(serializeProjectFile(project())).pdfs[0].url).toBe(`${SCHEME}/page/${DOC_ID}`);
    expect(parseProjectFile(serializeProjectFile(project()), { schemeBase: 'http://korvanel.localhost' }))
      .toMatchObject({ ok: true, project: { pdfs: [{ url: `http://korvanel.localhost/page/${DOC_ID}` }] } });
  });

  it('keeps removed pages across a save and an open, so they do not come back', () => {
    const text = serializeProjectFile(project({ pdfs: [pdf({ deletedPageIndices: [2, 0] })] }));
    expect(JSON.parse(text).project.pdfs[0].deletedPageIndices).toEqual([2, 0]);
    expect(parsed(text).pdfs[0].deletedPageIndices).toEqual([2, 0]);
    expect('deletedPageIndices' in JSON.parse(serializeProjectFile(project({ pdfs: [pdf({ deletedPageIndices: [] })] }))).project.pdfs[0]).toBe(false);
  });

  it.each<[string, unknown, number[] | undefined]>([
    ['not a list', '1,2', undefined],
    ['negative, fractional and text entries', [-1, 1.5, '2', 3], [3]],
    ['repeats', [1, 1, 2], [1, 2]],
  ])('removed pages from a file: %s', (_label, value, expected) => {
    const text = fileText({ pdfs: [{ id: DOC_ID, name: 'a.pdf', pageCount: 4, fileSize: 0, path: '/a.pdf', deletedPageIndices: value }] });
    expect(parsed(text).pdfs[0].deletedPageIndices).toEqual(expected);
  });

  it.each([
    ['a file-path url wins over path', { url: '/moved/a.pdf', path: '/old/a.pdf' }, '/moved/a.pdf'],
    ['an http url gives the path', { url: 'http://korvanel.localhost/page/x', path: '/old/a.pdf' }, '/old/a.pdf'],
    ['an http url without path gives originalPath', { url: 'https://x/a.pdf', originalPath: '/orig/a.pdf' }, '/orig/a.pdf'],
    ['no url gives the path', { path: '/old/a.pdf' }, '/old/a.pdf'],
    ['nothing gives an empty path', {}, ''],
  ])('PDF path: %s', (_label, entry, expected) => {
    const text = fileText({ pdfs: [{ id: DOC_ID, name: 'a.pdf', pageCount: 1, fileSize: 0, ...entry }] });
    expect(parsed(text).pdfs[0].path).toBe(expected);
  });

  it('opens another version with a warning and the same content', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const text = serializeProjectFile(project()).replace('"version": "1.0"', '"version": "2.0"');
    expect(parsed(text)).toEqual(parsed(serializeProjectFile(project())));
    expect(warn).toHaveBeenCalledWith('[ProjectFileUtils] File version 2.0 differs from current 1.0');
  });

  it.each(['../settings', '', 'project 1', `${PROJECT_ID}/..`, 42, undefined])(
    'gives the project id %j a fresh UUID',
    (id) => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const back = parsed(fileText({ id }));
      expect(isUuid(back.id)).toBe(true);
      expect(back.id).not.toBe(PROJECT_ID);
    },
  );

  it('keeps a UUID project id and uses the id maker only for other ids', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const makeId = () => '11111111-2222-4333-8444-555555555555';
    expect(parseProjectFile(fileText({}), { schemeBase: SCHEME, makeId })).toMatchObject({ project: { id: PROJECT_ID } });
    expect(parseProjectFile(fileText({ id: '../settings' }), { schemeBase: SCHEME, makeId }))
      .toMatchObject({ project: { id: makeId() } });
  });

  it.each([
    ['a syntax error', '{"version": "1.0", "project": {', /^Invalid project file: /],
    ['no project', '{"version": "1.0"}', /no project/],
    ['a project that is a list', '{"version": "1.0", "project": []}', /no project/],
    ['pdfs that are not a list', fileText({ pdfs: {} }), /pdfs is not a list/],
    ['a PDF entry without id', fileText({ pdfs: [{ name: 'a.pdf' }] }), /PDF entry 0 has no id/],
    ['markups that are not an object', fileText({ markups: [] }), /markups is not an object/],
  ])('reports %s as an error', (_label, text, message) => {
    const result = parseProjectFile(text, { schemeBase: SCHEME });
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error).toMatch(message);
  });

  it('fills in missing lists so that an old or hand-made file opens', () => {
    expect(parsed('{"version": "1.0", "project": {"id": "' + PROJECT_ID + '", "name": "x"}}')).toMatchObject({
      pdfs: [],
      markups: {},
      pageMetadata: {},
    });
  });
});

function fileText(overrides: Record<string, unknown>): string {
  const base: Record<string, unknown> = { id: PROJECT_ID, name: 'p', pdfs: [], markups: {}, pageMetadata: {}, createdAt: '', updatedAt: '' };
  return JSON.stringify({ version: '1.0', project: { ...base, ...overrides } });
}

function jobInfo() {
  return {
    estimateNumber: 'EST-7',
    date: '2026-12-02',
    clientName: 'Dana',
    clientCompany: 'Acme',
    clientAddress: '1 Main St',
    clientCity: 'Springfield',
    clientState: 'IL',
    clientZip: '62701',
    description: 'Drywall',
  };
}
