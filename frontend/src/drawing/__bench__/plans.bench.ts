// Planning every markup of a busy page, as a redraw pass after a zoom change does.
import { bench, describe } from 'vitest';
import { planMarkup } from '../markupPlan';
import { NOT_SELECTED, approximateTextSize } from '../plan';
import type { MarkupData, MarkupType } from '../../markups/types';

const TYPES: MarkupType[] = ['area', 'linear', 'segment', 'count', 'ruler', 'note'];

function page(n: number): MarkupData[] {
  return Array.from({ length: n }, (_, i) => {
    const x = (i % 50) * 120;
    const y = Math.floor(i / 50) * 120;
    const ring = [{ x, y }, { x: x + 100, y }, { x: x + 100, y: y + 80 }, { x: x + 30, y: y + 100 }, { x, y: y + 80 }];
    return {
      id: `m${i}`,
      type: TYPES[i % TYPES.length],
      pageId: 'p',
      paths: [ring],
      properties: { color: '#ef4444', showLengthLabel: true, showEdgeLengths: true, text: 'Note', lineType: i % 3 === 0 ? 'dashed' : 'solid' },
    };
  });
}

const markups = page(2000);
const ctx = { viewScale: 1.5, pixelsPerFoot: 54, system: 'imperial' as const, dark: false, measureText: approximateTextSize };

describe('markup plans', () => {
  bench('2,000 mixed markups, labels included', () => {
    for (const m of markups) planMarkup(m, NOT_SELECTED, ctx, markups);
  });
});
