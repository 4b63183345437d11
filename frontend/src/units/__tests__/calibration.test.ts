import { describe, expect, it } from 'vitest';
import type { Project } from '../../project/types';
import { calibratePage, calibratedScale, calibrationEntry } from '../calibration';
import { formatLength } from '../formats';
import { getPageScale, toolNeedsScale, withPageScale } from '../pageScale';
import { ARCHITECTURAL_SCALES } from '../scalePresets';

const PAGE = 'doc-1:0';

function project(): Project {
  return {
    id: '6f1c2a3b-4d5e-4f60-8a1b-2c3d4e5f6a7b',
    name: 'p',
    pdfs: [],
    markups: {},
    pageMetadata: { [PAGE]: { name: 'Ground floor' } },
    createdAt: '2026-12-01T08:00:00.000Z',
    updatedAt: '2026-12-01T08:00:00.000Z',
  };
}

describe('calibration', () => {
  it('calibrating 540 world units as 10 feet makes a 540-unit distance read 10\' 0"', () => {
    const entry = calibrationEntry(`10'`, 'm');
    expect(entry).toEqual({ length: 10, unit: 'ft' });
    const calibrated = calibratePage(project(), PAGE, 540, entry!.length, entry!.unit);
    const scale = getPageScale(calibrated, PAGE, 'imperial');
    expect(scale).toEqual({ pixelsPerFoot: 54, id: 'custom', category: 'custom', displayUnit: 'ft', name: 'Custom Calibration' });
    expect(scale.pixelsPerFoot).toBe(ARCHITECTURAL_SCALES.find((s) => s.id === 'arch-1-4')?.pixelsPerFoot);
    expect(formatLength(540 / scale.pixelsPerFoot, 'imperial')).toBe(`10' 0"`);
    expect(calibrated?.pageMetadata[PAGE].name).toBe('Ground floor');
  });

  it.each([
    [300, 100, 'cm', 300 / 3.28084, 'm'],
    [300, 3.2, 'm', 300 / (3.2 * 3.28084), 'm'],
    [300, 120, 'in', 30, 'ft'],
    [300, 10, 'yd', 30, 'ft'],
  ])('%d world units as %d %s', (distance, length, unit, pixelsPerFoot, displayUnit) => {
    const scale = calibratedScale(distance, length, unit);
    expect(scale?.pixelsPerFoot).toBeCloseTo(pixelsPerFoot, 10);
    expect(scale?.displayUnit).toBe(displayUnit);
  });

  it.each([
    [0, 10],
    [-5, 10],
    [540, 0],
    [540, -1],
    [540, Number.NaN],
    [Number.POSITIVE_INFINITY, 10],
    [540, Number.POSITIVE_INFINITY],
  ])('distance %d as %d feet changes nothing', (distance, length) => {
    expect(calibratedScale(distance, length, 'ft')).toBeNull();
    expect(calibratePage(project(), PAGE, distance, length, 'ft')).toBeNull();
  });

  it.each([
    ['3.2meter', 'm', { length: 3.2, unit: 'm' }],
    ['10 ft', 'm', { length: 10, unit: 'ft' }],
    [`6"`, 'cm', { length: 0.5, unit: 'ft' }],
    ['10.5', 'in', { length: 10.5, unit: 'in' }],
    ['0', 'ft', null],
    ['-3', 'ft', null],
    ['abc', 'ft', null],
    ['', 'm', null],
  ] as const)('the dialog applies %j with %s chosen as %j', (text, unit, expected) => {
    expect(calibrationEntry(text, unit)).toEqual(expected);
  });
});

describe('page scales', () => {
  it('a page without a stored scale reads as the 1:1 default and needs a scale for measuring tools', () => {
    expect(getPageScale(project(), PAGE, 'imperial')).toEqual({
      pixelsPerFoot: 1, name: '1:1 (Default)', id: 'default', category: 'custom', displayUnit: 'ft',
    });
    expect(getPageScale(null, null, 'metric').displayUnit).toBe('m');
    expect(['segment', 'linear', 'area', 'count', 'ruler', 'note'].map((tool) => toolNeedsScale(tool, project(), PAGE)))
      .toEqual([true, true, true, true, false, false]);
  });

  it('a stored scale is read for its page, and "default" stands for no page', () => {
    const preset = ARCHITECTURAL_SCALES[4];
    const scaled = withPageScale(project(), 'default', preset);
    expect(getPageScale(scaled, null, 'imperial')).toBe(preset);
    expect(toolNeedsScale('area', scaled, null)).toBe(false);
    expect(toolNeedsScale('area', scaled, PAGE)).toBe(true);
  });

  it('storing a scale copies what changes and leaves the previous project intact', () => {
    const before = project();
    const after = withPageScale(before, PAGE, ARCHITECTURAL_SCALES[0]);
    expect(before.pageMetadata[PAGE]).toEqual({ name: 'Ground floor' });
    expect(after.pageMetadata[PAGE]).toEqual({ name: 'Ground floor', scale: ARCHITECTURAL_SCALES[0] });
    expect(after.markups).toBe(before.markups);
  });
});
