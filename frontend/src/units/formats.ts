import { METRES_PER_FOOT } from './constants';
import type { MeasurementSystem } from './types';

const AREA_NUMBER = new Intl.NumberFormat('en-US', { minimumFractionDigits: 0, maximumFractionDigits: 2 });

/** "0 ea"; four decimals below 0.01 in magnitude ("0.0050 m"), else two ("12.35 ft"). */
export function formatQuantity(value: number, unit: string): string {
  if (value === 0) return `0 ${unit}`;
  const digits = Math.abs(value) < 0.01 ? 4 : 2;
  return `${value.toFixed(digits)} ${unit}`;
}

export function formatLength(feet: number, system: MeasurementSystem): string {
  return system === 'metric' ? formatQuantity(feet * METRES_PER_FOOT, 'm') : formatFeetInches(feet);
}

/** "1,234.57 sq ft" or "9.29 m²". */
export function formatArea(squareFeet: number, system: MeasurementSystem): string {
  return system === 'metric'
    ? `${AREA_NUMBER.format(squareFeet * METRES_PER_FOOT * METRES_PER_FOOT)} m²`
    : `${AREA_NUMBER.format(squareFeet)} sq ft`;
}

/** Feet and inches to the nearest sixteenth, fraction reduced: 10' 6", 6", 0 1/8", 12' 0". */
export function formatFeetInches(feet: number): string {
  if (feet === 0) return '0"';
  const sign = feet < 0 ? '-' : '';
  const magnitude = Math.abs(feet);
  let wholeFeet = Math.floor(magnitude);
  const inches = (magnitude - wholeFeet) * 12;
  let wholeInches = Math.floor(inches);
  let sixteenths = Math.round((inches - wholeInches) * 16);
  if (sixteenths === 16) {
    sixteenths = 0;
    wholeInches += 1;
  }
  if (wholeInches === 12) {
    wholeInches = 0;
    wholeFeet += 1;
  }
  const fraction = sixteenths === 0 ? '' : ` ${reducedSixteenths(sixteenths)}`;
  if (wholeFeet === 0) return wholeInches === 0 && fraction === '' ? '0"' : `${sign}${wholeInches}${fraction}"`;
  return `${sign}${wholeFeet}' ${wholeInches}${fraction}"`;
}

function reducedSixteenths(sixteenths: number): string {
  let numerator = sixteenths;
  let denominator = 16;
  while (numerator % 2 === 0 && denominator % 2 === 0) {
    numerator /= 2;
    denominator /= 2;
  }
  return `${numerator}/${denominator}`;
}
