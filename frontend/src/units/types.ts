export type MeasurementSystem = 'imperial' | 'metric';

export type ScaleCategory = 'architectural' | 'engineering' | 'metric' | 'custom';

export type DisplayUnit = 'ft' | 'm';

/** How many world units stand for one real foot on a page. */
export interface PageScale {
  /** A preset id, "custom" after calibration, "default" for the fallback of a page without a scale. */
  id: string;
  name: string;
  category: ScaleCategory;
  pixelsPerFoot: number;
  displayUnit: DisplayUnit;
}

/** The measurement system a stored preference names: "imperial" unless it says "metric". */
export function measurementSystemFrom(stored: unknown): MeasurementSystem {
  return stored === 'metric' ? 'metric' : 'imperial';
}
