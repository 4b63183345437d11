import type { MarkupProperties } from '../markups/types';
import { pathLength, polygonArea } from './primitives';
import type { Path } from './types';

/**
 * The given properties with the measured quantity of the paths set: count for counts; value,
 * deduction and holeIndices for areas; value for runs, segments and rulers. Returns a new object
 * and never changes its arguments.
 */
export function computeMeasurement(paths: Path[], type: string, properties: MarkupProperties = {}): MarkupProperties {
  switch (type) {
    case 'count':
      return { ...properties, count: paths.length > 0 ? paths[0].length : 0 };
    case 'area':
      return { ...properties, ...areaQuantity(paths, properties) };
    case 'segment':
    case 'linear':
    case 'ruler': {
      let value = 0;
      for (const path of paths) value += pathLength(path);
      return { ...properties, value };
    }
    default:
      return { ...properties };
  }
}

function areaQuantity(paths: Path[], properties: MarkupProperties): Pick<MarkupProperties, 'value' | 'deduction' | 'holeIndices'> {
  const holeIndices = Array.isArray(properties.holeIndices) ? properties.holeIndices : [];
  const holes = new Set(holeIndices);
  let total = 0;
  paths.forEach((ring, index) => {
    const area = polygonArea(ring);
    total += holes.has(index) ? -area : area;
  });
  if (total < 0) {
    console.warn('[markup] holes exceed shell for area markup; clamping to 0');
    total = 0;
  }
  const deduction = properties.deduction === true;
  return { value: deduction ? -total : total, deduction, holeIndices };
}
