import { describe, expect, it } from 'vitest';
import { switchesToProperties } from '../useSidebarAutoSwitch';

const state = (selectedMarkupIds: string[], activeTool: string) => ({ selectedMarkupIds, activeTool }) as never;

describe('switching the sidebar to properties', () => {
  it.each([
    ['a selection starts', state([], 'select'), state(['m'], 'select'), true],
    ['a selection grows', state(['m'], 'select'), state(['m', 'n'], 'select'), false],
    ['a selection ends', state(['m'], 'select'), state([], 'select'), false],
    ['a drawing tool is picked', state([], 'select'), state([], 'area'), true],
    ['another drawing tool is picked', state([], 'area'), state([], 'count'), true],
    ['back to select', state([], 'area'), state([], 'select'), false],
    ['the tool stays while something else changes (Pages reopened)', state([], 'area'), state([], 'area'), false],
  ])('%s: %s', (_name, prev, next, expected) => {
    expect(switchesToProperties(next, prev)).toBe(expected);
  });
});
