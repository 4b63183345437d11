import { describe, expect, it } from 'vitest';
import { createProject } from '../newProject';
import { adjacentPage } from '../pageOrder';
import type { Project } from '../types';

const pdf = (id: string, pageCount: number, deletedPageIndices: number[] = []) => ({ id, name: id, pageCount, fileSize: 0, path: `/${id}.pdf`, url: '', deletedPageIndices });
const project: Project = { ...createProject('P'), pdfs: [pdf('a', 3, [1]), pdf('b', 2)] };

describe('moving between pages', () => {
  it.each([
    ['a:0', 1, 'a:2'],
    ['a:2', 1, 'b:0'],
    ['b:1', 1, 'b:1'],
    ['b:0', -1, 'a:2'],
    ['a:0', -1, 'a:0'],
    [null, 1, 'a:0'],
  ] as const)('from %s by %d gives %s', (from, step, to) => expect(adjacentPage(project, from, step)).toBe(to));
});
