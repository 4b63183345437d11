import { FEET_TO_UNIT, LENGTH_UNITS } from './unitLists';

const DEFAULT_PIXELS_PER_FOOT = 12;
const SQUARE_METRES_PER_SQUARE_FOOT = 0.3048 * 0.3048;

// Square feet to each area unit; any other unit stays in square feet.
const SQUARE_FEET_TO_UNIT: Readonly<Record<string, number>> = {
  'mm²': 304.8 * 304.8,
  'cm²': 30.48 * 30.48,
  'm²': SQUARE_METRES_PER_SQUARE_FOOT,
  'km²': SQUARE_METRES_PER_SQUARE_FOOT / 1_000_000,
  'in²': 144,
  'ft²': 1,
  'yd²': 1 / 9,
  'mi²': 1 / (5280 * 5280),
  ac: 1 / 43560,
  ha: SQUARE_METRES_PER_SQUARE_FOOT / 10_000,
};

const LENGTH_UNIT_OF_AREA_UNIT: Readonly<Record<string, string>> = { ac: 'ft', ha: 'm' };

function ownFactor(table: Readonly<Record<string, number>>, unit: string): number {
  return Object.hasOwn(table, unit) ? table[unit] : 1;
}

/** A length in world units in the given unit; an area unit is read as its length unit, an unknown one as feet. */
export function convertLength(value: number, unit: string, pixelsPerFoot = DEFAULT_PIXELS_PER_FOOT): number {
  const feet = value / pixelsPerFoot;
  const bare = unit.endsWith('²') ? unit.slice(0, -1) : unit;
  const lengthUnit = Object.hasOwn(LENGTH_UNIT_OF_AREA_UNIT, bare) ? LENGTH_UNIT_OF_AREA_UNIT[bare] : bare;
  return feet * ownFactor(FEET_TO_UNIT, lengthUnit);
}

/** An area in world units squared in the given unit; a length unit is read as its square, an unknown one as square feet. */
export function convertArea(value: number, unit: string, pixelsPerFoot = DEFAULT_PIXELS_PER_FOOT): number {
  const squareFeet = value / (pixelsPerFoot * pixelsPerFoot);
  const areaUnit = (LENGTH_UNITS as readonly string[]).includes(unit) ? `${unit}²` : unit;
  return squareFeet * ownFactor(SQUARE_FEET_TO_UNIT, areaUnit);
}
