import type { CalibrationUnit } from './calibration';

export interface CalibrationUnitChoice {
  unit: CalibrationUnit;
  label: string;
  placeholder: string;
}

/** The unit buttons of the calibration dialog, in their order, with the field's placeholder for each. */
export const CALIBRATION_UNIT_CHOICES: readonly CalibrationUnitChoice[] = [
  { unit: 'ft', label: 'Feet', placeholder: `e.g. 10' 6" or 10.5` },
  { unit: 'in', label: 'Inches', placeholder: 'e.g. 10.5' },
  { unit: 'm', label: 'Meters', placeholder: 'e.g. 3.2' },
  { unit: 'cm', label: 'CM', placeholder: 'e.g. 10.5' },
];

export const CALIBRATION_LENGTH_HINT = `Supports fractions (1/4), feet/inches (10' 6"), and decimals.`;
