import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { isShapeless, withoutShapelessMarkups } from '../shapelessMarkups';
import { NEW_LEGEND_RING } from '../legend';
import { markup, p, square } from './namedMarkups';

describe('shapeless markups', () => {
  it.each([
    // A tool's first press: the markup with no path yet.
    ['area begun', markup('a', 'area', []), true],
    ['linear begun', markup('l', 'linear', []), true],
    ['note begun', markup('n', 'note', []), true],
    ['highlight pressed', markup('h', 'highlight', []), true],
    ['count of no points', markup('c', 'count', [[]], { count: 0 }), true],
    ['area of a two-point ring', markup('a2', 'area', [[p(0, 0), p(5, 5)]]), true],
    ['area ring', markup('a3', 'area', [square(0, 0, 10)]), false],
    ['area with a stray short ring', markup('a4', 'area', [[p(1, 1)], square(0, 0, 10)]), false],
    ['count of one point (it measures no length)', markup('c1', 'count', [[p(3, 3)]], { count: 1 }), false],
    ['segment of two points in one place', markup('s0', 'segment', [[p(3, 3), p(3, 3)]]), false],
    ['ruler', markup('r', 'ruler', [[p(0, 0), p(9, 0)]]), false],
    ['note', markup('n2', 'note', [[p(0, 0), p(9, 9)]], { text: 'x' }), false],
    ['freehand stroke', markup('d', 'draw', [[p(0, 0), p(1, 1)]]), false],
    ['legend', markup('g', 'legend', [NEW_LEGEND_RING.map((q) => ({ ...q }))]), false],
  ])('%s', (_name, m, shapeless) => {
    expect(isShapeless(m)).toBe(shapeless);
  });

  it('leave the project with every other markup in its order, and its time', () => {
    const kept = [markup('a', 'area', [square(0, 0, 10)]), markup('c', 'count', [[p(3, 3)]], { count: 1 })];
    const project = {
      id: 'p',
      updatedAt: '2026-01-01T00:00:00.000Z',
      markups: { 'doc:0': [kept[0], markup('x', 'area', []), kept[1]], 'doc:1': [markup('y', 'linear', [], {}, 'doc:1')], 'doc:2': [] },
    } as unknown as Project;
    expect(withoutShapelessMarkups(project)).toEqual({ ...project, markups: { 'doc:0': kept, 'doc:1': [], 'doc:2': [] } });
    const whole = { ...project, markups: { 'doc:0': kept } };
    expect(withoutShapelessMarkups(whole)).toBe(whole);
  });
});
