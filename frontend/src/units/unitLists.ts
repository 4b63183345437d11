export const LENGTH_UNITS = ['mm', 'cm', 'm', 'km', 'in', 'ft', 'yd', 'mi'] as const;
export const AREA_UNITS = ['mm²', 'cm²', 'm²', 'ha', 'km²', 'in²', 'ft²', 'yd²', 'ac', 'mi²'] as const;
export const VOLUME_UNITS = ['mm³', 'cm³', 'm³', 'in³', 'ft³', 'yd³', 'L', 'gal'] as const;
export const ALL_UNITS = [...LENGTH_UNITS, ...AREA_UNITS, ...VOLUME_UNITS, 'ea', 'count', 'points'] as const;

export type LengthUnit = (typeof LENGTH_UNITS)[number];

export const FEET_TO_UNIT: Readonly<Record<LengthUnit, number>> = {
  mm: 304.8,
  cm: 30.48,
  m: 0.3048,
  km: 0.0003048,
  in: 12,
  ft: 1,
  yd: 1 / 3,
  mi: 1 / 5280,
};

/** The drawing tools that cannot be used on a page without a stored scale. */
export const SCALE_REQUIRED_TOOLS: readonly string[] = ['segment', 'linear', 'area', 'count'];
