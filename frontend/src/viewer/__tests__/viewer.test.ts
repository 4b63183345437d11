import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { openPageViewer } from '../openPageViewer';
import { projectHasPage, readViewerQuery, viewerPath, viewerTitle } from '../viewerParams';

const PROJECT = '6f1c2a3b-4d5e-4f60-8a1b-2c3d4e5f6a7b';
const DOC = '0d1c2a3b-4d5e-4f60-8a1b-2c3d4e5f6a7b';
const project: Project = {
  id: PROJECT,
  name: 'Office',
  pdfs: [{ id: DOC, name: 'a.pdf', pageCount: 3, fileSize: 0, path: '/a.pdf', url: '' }],
  markups: {},
  pageMetadata: { [`${DOC}:1`]: { name: 'A-101 Plan' } },
  createdAt: '',
  updatedAt: '',
};

describe('viewer query', () => {
  it('carries a page id holding ":" through the URL unchanged', () => {
    const path = viewerPath(PROJECT, `${DOC}:2`);
    expect(path.startsWith('/?mode=viewer&projectId=')).toBe(true);
    expect(readViewerQuery(path.slice(1))).toEqual({ ok: true, projectId: PROJECT, pageId: `${DOC}:2` });
  });

  it.each([
    ['', 'Missing parameters'],
    [`?mode=viewer&projectId=${PROJECT}`, 'Missing parameters'],
    [`?mode=viewer&pageId=${DOC}:0`, 'Missing parameters'],
    [`?projectId=..%2Fsettings&pageId=${DOC}:0`, 'Error loading viewer'],
    [`?projectId=${PROJECT}&pageId=default`, 'Error loading viewer'],
    [`?projectId=${PROJECT}&pageId=${DOC}:x`, 'Error loading viewer'],
  ])('%j is refused with %j', (search, error) => {
    expect(readViewerQuery(search)).toEqual({ ok: false, error });
  });
});

describe('viewer page and title', () => {
  it.each([
    [`${DOC}:0`, true],
    [`${DOC}:2`, true],
    [`${DOC}:3`, false],
    [`${DOC}:01`, false],
    [`other:0`, false],
  ])('%s is a page of the project: %s', (pageId, known) => {
    expect(projectHasPage(project, pageId)).toBe(known);
  });

  it.each([
    [`${DOC}:1`, 'A-101 Plan - Office'],
    [`${DOC}:0`, 'Page View - Office'],
  ])('%s is titled %j', (pageId, title) => {
    expect(viewerTitle(project, pageId)).toBe(title);
  });
});

describe('openPageViewer', () => {
  it('asks for a "viewer-" window of 1000 by 800 at the viewer URL, a new label each time', async () => {
    const made: { label: string; url: string; width?: number; height?: number; title?: string }[] = [];
    let n = 0;
    const create = async (label: string, o: { url: string }) => void made.push({ label, ...o });
    await openPageViewer(project, `${DOC}:1`, create, () => `id-${++n}`);
    await openPageViewer(project, `${DOC}:1`, create, () => `id-${++n}`);
    expect(made.map((m) => m.label)).toEqual(['viewer-id-1', 'viewer-id-2']);
    expect(made[0]).toMatchObject({ title: 'Page Viewer', width: 1000, height: 800, url: viewerPath(PROJECT, `${DOC}:1`) });
  });

  it('answers false when the shell cannot make the window', async () => {
    const ok = await openPageViewer(project, `${DOC}:1`, () => Promise.reject('the dev host cannot create windows'));
    expect(ok).toBe(false);
  });
});
