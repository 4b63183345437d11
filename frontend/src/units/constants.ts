export const POINTS_PER_INCH = 72;
/** The page is drawn at 3 world units per PDF point. */
export const WORLD_UNITS_PER_POINT = 3;
/** One inch of the drawing: 216 world units. */
export const WORLD_UNITS_PER_INCH = POINTS_PER_INCH * WORLD_UNITS_PER_POINT;
/** The feet-per-metre factor used throughout, also in the metric presets. */
export const FEET_PER_METRE = 3.28084;
/** Metres per foot, for display. */
export const METRES_PER_FOOT = 0.3048;
