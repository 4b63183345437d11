import { describe, expect, it } from 'vitest';
import type { MarkupData, MarkupProperties, MarkupType } from '../../markups/types';
import type { Path } from '../../geometry/types';
import { areaLabels, countExportSize, exportMarkupCopy, type ExportSwitches } from '../exportMarkups';

const markup = (type: MarkupType, paths: Path[], properties: MarkupProperties = {}, id = 'm1', pageId = 'a:0'): MarkupData => ({ id, type, pageId, paths, properties });
const square = (x: number, y: number, side: number): Path => [
  { x, y },
  { x: x + side, y },
  { x: x + side, y: y + side },
  { x, y: y + side },
];
const ALL: ExportSwitches = { includeAnnotations: true, includeAreaLabels: true, overlayLegend: true };

describe('count export sizes', () => {
  const custom = (over: MarkupProperties) => markup('count', [[{ x: 0, y: 0 }]], { useCustomSize: true, symbolWidth: 1, symbolHeight: 0.5, symbolSize: 20, ...over });
  it.each([
    ['48 world units per foot', custom({}), 48, { exportWidth: 48, exportHeight: 24 }],
    ['10 world units per foot, raised to half the symbol size', custom({}), 10, { exportWidth: 10, exportHeight: 10 }],
    ['scale-with-zoom off keeps the small box', custom({ scaleWithZoom: false }), 10, { exportWidth: 10, exportHeight: 5 }],
    ['default symbol size 20', custom({ symbolSize: undefined }), 4, { exportWidth: 10, exportHeight: 10 }],
    ['no custom size', custom({ useCustomSize: false }), 48, null],
    ['custom size with a zero height', custom({ symbolHeight: 0 }), 48, null],
  ])('%s', (_name, m, ppf, expected) => {
    expect(countExportSize(m, ppf)).toEqual(expected);
  });
});

describe('area labels', () => {
  it.each([
    ['imperial', 'imperial', '100 sq ft'],
    ['metric', 'metric', '9.29 m²'],
  ] as const)('a 10,000 square-unit ring at 10 units per foot reads in %s', (_n, system, text) => {
    const labels = areaLabels(markup('area', [square(0, 0, 100)]), 10, system);
    expect(labels).toEqual([{ text, pos: { x: 50, y: 50 } }]);
  });

  it('labels each outer ring, skips holes and rings under 3 points, and moves a label off a hole', () => {
    const m = markup('area', [square(0, 0, 300), square(100, 100, 50), [{ x: 0, y: 0 }, { x: 1, y: 1 }], square(1000, 0, 30)], { holeIndices: [1] });
    expect(areaLabels(m, 1, 'imperial')).toEqual([
      { text: '90,000 sq ft', pos: { x: 15, y: 15 } },
      { text: '900 sq ft', pos: { x: 1015, y: 15 } },
    ]);
  });
});

describe('the export copy of the markups', () => {
  const wall = markup('linear', [[{ x: 0, y: 0 }, { x: 100, y: 0 }]], { name: 'Wall', color: '#ff0000', value: 100, unit: 'ft' }, 'w');
  const hiddenWall = markup('linear', [[{ x: 0, y: 0 }, { x: 50, y: 0 }]], { name: 'Hidden', value: 50, unit: 'ft', hidden: true }, 'h');
  const floor = markup('area', [square(0, 0, 100)], { name: 'Floor', value: 10000, unit: 'sq ft' }, 'f');
  const legend: MarkupData = { id: 'g', type: 'legend', pageId: 'a:0', paths: [square(0, 0, 10)] } as unknown as MarkupData;
  const markups = {
    'a:0': [wall, hiddenWall, floor, legend],
    'a:1': [markup('area', [square(0, 0, 100)], {}, 'f2', 'a:1')],
    'b:0': [markup('count', [[{ x: 1, y: 1 }]], {}, 'other', 'b:0')],
  };
  const ppf = (pageId: string) => (pageId === 'a:0' ? 10 : 1);

  it('holds only the source PDF\'s pages, each at its own scale, and leaves the project untouched', () => {
    const before = structuredClone(markups);
    const copy = exportMarkupCopy(markups, 'a', ppf, 'imperial', ALL);
    expect(Object.keys(copy)).toEqual(['a:0', 'a:1']);
    expect(copy['a:0'].find((m) => m.id === 'f')!.properties.exportLabels).toEqual([{ text: '100 sq ft', pos: { x: 50, y: 50 } }]);
    expect(copy['a:1'][0].properties.exportLabels).toEqual([{ text: '10,000 sq ft', pos: { x: 50, y: 50 } }]);
    expect(markups).toEqual(before);
  });

  it('gives a legend without properties its rows, hidden markups left out', () => {
    const copy = exportMarkupCopy(markups, 'a', ppf, 'imperial', ALL);
    const items = copy['a:0'].find((m) => m.type === 'legend')!.properties.items as { name: string }[];
    expect(items.map((i) => i.name)).toEqual(['Wall', 'Floor']);
  });

  it('writes the legend rows as the canvas legend does: formulas with their variables applied', () => {
    const wallHigh = markup('linear', [[{ x: 0, y: 0 }, { x: 100, y: 0 }]], { name: 'Wall', value: 100, unit: 'ft', formula: 'qty * [Height]', variables: [{ id: 'v', name: 'Height', value: 9, unit: 'ft' }] }, 'w');
    const copy = exportMarkupCopy({ 'a:0': [wallHigh, legend] }, 'a', ppf, 'imperial', ALL);
    const items = copy['a:0'].find((m) => m.type === 'legend')!.properties.items as { quantity: string }[];
    expect(items.map((i) => i.quantity)).toEqual(['90.00 ft']);
  });

  it.each([
    ['legend off removes legend markups', { ...ALL, overlayLegend: false }, (c: Record<string, MarkupData[]>) => c['a:0'].some((m) => m.type === 'legend'), false],
    ['labels off adds no area labels', { ...ALL, includeAreaLabels: false }, (c: Record<string, MarkupData[]>) => 'exportLabels' in c['a:0'].find((m) => m.id === 'f')!.properties, false],
    ['annotations off sends nothing', { ...ALL, includeAnnotations: false }, (c: Record<string, MarkupData[]>) => Object.keys(c).length > 0, false],
  ])('%s', (_name, switches, probe, expected) => {
    expect(probe(exportMarkupCopy(markups, 'a', ppf, 'imperial', switches))).toBe(expected);
  });
});
