import { describe, expect, it } from 'vitest';
import type { MarkupData } from '../../markups/types';
import { fakeStore } from '../../store/__tests__/fakeStore';
import { markupsToRedraw, needsRedrawPass, sameLabelContext, type RedrawInputs } from '../redrawScope';

const markup = (id: string, type: MarkupData['type']): MarkupData => ({ id, type, pageId: 'd:0', paths: [[{ x: 0, y: 0 }, { x: 10, y: 0 }]], properties: {} });
const page = [markup('a', 'area'), markup('lg', 'legend'), markup('c', 'count')];
const none: RedrawInputs = { all: false, isDirty: () => false, selectionChanged: new Set<string>(), membersChanged: false };

describe('markupsToRedraw', () => {
  it.each<[string, Partial<RedrawInputs>, string[]]>([
    ['nothing changed draws nothing', {}, []],
    ['everything after a page change, zoom or new label context', { all: true }, ['a', 'lg', 'c']],
    ['a changed markup and the legend that lists it', { isDirty: (id) => id === 'c' }, ['lg', 'c']],
    ['a markup added or removed redraws the legend', { membersChanged: true }, ['lg']],
    ['a selection change of a markup redraws the legend too', { selectionChanged: new Set(['a']) }, ['a', 'lg']],
    ['a changed legend alone redraws only itself', { isDirty: (id) => id === 'lg' }, ['lg']],
  ])('%s', (_label, inputs, expected) => {
    expect(markupsToRedraw(page, { ...none, ...inputs })).toEqual(expected);
  });

  it.each([
    ['another scale', { pixelsPerFoot: 54, system: 'imperial', dark: false }, false],
    ['other units', { pixelsPerFoot: 72, system: 'metric', dark: false }, false],
    ['another theme', { pixelsPerFoot: 72, system: 'imperial', dark: true }, false],
    ['the same', { pixelsPerFoot: 72, system: 'imperial', dark: false }, true],
  ] as const)('label context with %s', (_label, next, same) => {
    expect(sameLabelContext({ pixelsPerFoot: 72, system: 'imperial', dark: false }, next)).toBe(same);
    expect(sameLabelContext(null, next)).toBe(false);
  });
});

describe('needsRedrawPass', () => {
  it('follows a preset, a calibration and a units switch', () => {
    const { store } = fakeStore();
    const s = () => store.getState();
    s().createProject('Job');
    const pageId = 'd:0';
    const steps: [string, () => void][] = [
      ['preset', () => s().setPageScale(pageId, { id: 'arch-1-4', name: '1/4" = 1\'0"', category: 'architectural', pixelsPerFoot: 54, displayUnit: 'ft' })],
      ['calibration', () => s().calibratePage(pageId, 540, 10, 'ft')],
      ['units', () => s().setMeasurementSystem(s().preferences.measurementSystem === 'metric' ? 'imperial' : 'metric')],
    ];
    for (const [label, step] of steps) {
      const before = s();
      step();
      expect(needsRedrawPass(s(), before), label).toBe(true);
    }
    expect(needsRedrawPass(s(), s())).toBe(false);
  });
});
