import { hasFeetOrInchMark, parseLengthFeet } from '../geometry/lengthParsing';
import type { PageId } from '../markups/types';
import type { Project } from '../project/types';
import { FEET_PER_METRE } from './constants';
import { withPageScale } from './pageScale';
import type { MeasurementSystem, PageScale } from './types';

/** The units the calibration dialog offers; any other unit text is read as feet. */
export type CalibrationUnit = 'ft' | 'in' | 'm' | 'cm';

export const CALIBRATION_SCALE_NAME = 'Custom Calibration';

const FEET_PER_CALIBRATION_UNIT: Readonly<Record<string, number>> = {
  in: 1 / 12,
  m: FEET_PER_METRE,
  cm: FEET_PER_METRE / 100,
};

export function defaultCalibrationUnit(system: MeasurementSystem): CalibrationUnit {
  return system === 'metric' ? 'm' : 'ft';
}

/** The length in feet. */
export function calibrationFeet(length: number, unit: string): number {
  return Object.hasOwn(FEET_PER_CALIBRATION_UNIT, unit) ? length * FEET_PER_CALIBRATION_UNIT[unit] : length;
}

/**
 * The scale that makes `distance` world units measure `length` in `unit`, or null when the
 * distance or the length is not a positive finite number.
 */
export function calibratedScale(distance: number, length: number, unit: string): PageScale | null {
  const feet = calibrationFeet(length, unit);
  if (!(feet > 0) || !(distance > 0) || !Number.isFinite(feet) || !Number.isFinite(distance)) return null;
  return {
    pixelsPerFoot: distance / feet,
    id: 'custom',
    category: 'custom',
    displayUnit: unit === 'm' || unit === 'cm' ? 'm' : 'ft',
    name: CALIBRATION_SCALE_NAME,
  };
}

/** The project with the page calibrated, or null when nothing changes. */
export function calibratePage(project: Project, pageId: PageId, distance: number, length: number, unit: string): Project | null {
  const scale = calibratedScale(distance, length, unit);
  return scale === null ? null : withPageScale(project, pageId, scale);
}

/**
 * What the calibration dialog applies for the typed text: the parsed length and its unit. A text
 * with a foot or inch mark is already in feet whatever unit is chosen. Null while the text gives
 * no length above 0, which keeps the apply button disabled.
 */
export function calibrationEntry(text: string, chosenUnit: CalibrationUnit): { length: number; unit: CalibrationUnit } | null {
  const length = parseLengthFeet(text);
  if (length === null || !(length > 0)) return null;
  return { length, unit: hasFeetOrInchMark(text) ? 'ft' : chosenUnit };
}
