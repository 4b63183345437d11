import { FEET_PER_METRE, WORLD_UNITS_PER_INCH } from './constants';
import type { PageScale } from './types';

/** Paper inches per real foot, as written in the name, and its value. */
function architectural(id: string, paperInches: string, inchesPerFoot: number): PageScale {
  return {
    id,
    name: `${paperInches}" = 1'0"`,
    category: 'architectural',
    pixelsPerFoot: inchesPerFoot * WORLD_UNITS_PER_INCH,
    displayUnit: 'ft',
  };
}

/** Real feet per paper inch. */
function engineering(feetPerInch: number): PageScale {
  return {
    id: `eng-${feetPerInch}`,
    name: `1" = ${feetPerInch}'`,
    category: 'engineering',
    pixelsPerFoot: WORLD_UNITS_PER_INCH / feetPerInch,
    displayUnit: 'ft',
  };
}

/** 1:N; paper inches per real metre, in world units, per foot. */
function metric(n: number): PageScale {
  return {
    id: `metric-1-${n}`,
    name: `1:${n}`,
    category: 'metric',
    pixelsPerFoot: ((1000 / n / 25.4) * WORLD_UNITS_PER_INCH) / FEET_PER_METRE,
    displayUnit: 'm',
  };
}

export const ARCHITECTURAL_SCALES: readonly PageScale[] = [
  architectural('arch-1-64', '1/64', 1 / 64),
  architectural('arch-1-32', '1/32', 1 / 32),
  architectural('arch-1-16', '1/16', 1 / 16),
  architectural('arch-3-32', '3/32', 3 / 32),
  architectural('arch-1-8', '1/8', 1 / 8),
  architectural('arch-3-16', '3/16', 3 / 16),
  architectural('arch-1-4', '1/4', 1 / 4),
  architectural('arch-3-8', '3/8', 3 / 8),
  architectural('arch-1-2', '1/2', 1 / 2),
  architectural('arch-3-4', '3/4', 3 / 4),
  architectural('arch-1', '1', 1),
  architectural('arch-1-1-2', '1-1/2', 1.5),
  architectural('arch-3', '3', 3),
];

export const ENGINEERING_SCALES: readonly PageScale[] = [10, 20, 30, 40, 50, 60, 100].map(engineering);

export const METRIC_SCALES: readonly PageScale[] = [10, 20, 25, 50, 75, 100, 125, 150, 200, 250, 500, 1000].map(metric);
