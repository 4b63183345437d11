import { describe, expect, it } from 'vitest';
import { distanceBadge } from '../../pageview/SnapCursor';
import { snappingApplies } from '../snap';
import type { ActiveTool } from '../types';

describe('when snapping applies', () => {
  it.each<[ActiveTool, boolean, boolean, boolean, boolean]>([
    // tool, calibrating, snapEnabled, Shift held, snaps
    ['area', false, true, false, true],
    ['area', false, true, true, false],
    ['area', false, false, false, false],
    ['area', false, false, true, true],
    ['count', false, true, false, true],
    ['select', false, true, false, false],
    ['select', false, false, true, false],
    ['select', true, false, false, true],
    ['area', true, false, false, true],
    ['linear', true, true, true, true],
  ])('%s, calibrating %s, preference %s, Shift %s: %s', (activeTool, isCalibrating, snapEnabled, shift, expected) => {
    expect(snappingApplies({ activeTool, isCalibrating, snapEnabled }, shift)).toBe(expected);
  });
});

describe('the distance badge', () => {
  it.each([
    ['540 units at 1/4" = 1\'0" in feet and inches', { x: 540, y: 0 }, 'imperial', `10' 0"`],
    ['324 and 432 units apart, a 3-4-5 triangle', { x: 324, y: 432 }, 'imperial', `10' 0"`],
    ['540 units in metres', { x: 540, y: 0 }, 'metric', '3.05 m'],
  ] as const)('%s', (_name, at, system, text) => {
    expect(distanceBadge({ x: 0, y: 0 }, at, 54, system)).toBe(text);
  });

  it('shows nothing without a point in progress or a usable scale', () => {
    expect([distanceBadge(undefined, { x: 1, y: 1 }, 54, 'imperial'), distanceBadge({ x: 0, y: 0 }, { x: 1, y: 1 }, 0, 'imperial')]).toEqual([null, null]);
  });
});
