import { ALL_UNITS, AREA_UNITS, LENGTH_UNITS, VOLUME_UNITS } from '../units/unitLists';

/** The measurement editor's units; "(none)" stores an empty unit in the other two lists. */
export const MEASUREMENT_UNITS: readonly string[] = ALL_UNITS;
export const VARIABLE_UNITS: readonly string[] = ['(none)', ...LENGTH_UNITS, ...AREA_UNITS, ...VOLUME_UNITS];
export const SUB_ITEM_UNITS: readonly string[] = ['(none)', ...ALL_UNITS];
