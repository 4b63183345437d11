import type { MeasurementSystem } from '../units/types';
import { MARKUP_TYPES } from './types';
import type { MarkupProperties } from './types';

/** One tool per markup type, plus select and vision_select, which make none. */
export const TOOLS = ['select', 'vision_select', ...MARKUP_TYPES] as const;

export type ToolName = (typeof TOOLS)[number];

/** The properties a new markup of each tool starts with. */
export type ToolDefaults = Record<ToolName, MarkupProperties>;

export const TOOL_COLORS = {
  segment: '#ef4444',
  linear: '#ef4444',
  area: '#3b82f6',
  count: '#10b981',
  note: '#f59e0b',
  draw: '#000000',
  highlight: '#ffff00',
} as const;

const STROKE_DEFAULTS = {
  lineThickness: 2,
  realWorldThickness: false,
  lineThicknessFt: 0.5,
  lineType: 'solid',
} as const satisfies MarkupProperties;

export const MEASUREMENT_DEFAULTS: Readonly<MarkupProperties> = Object.freeze({
  name: 'New Measurement',
  color: '#ef4444',
  value: 0,
  unit: 'm',
  variables: [],
  formula: '',
  subItems: [],
  unitCost: 0,
  group: '',
  ...STROKE_DEFAULTS,
  showLengthLabel: false,
  showEdgeLengths: false,
  showBoundingBox: false,
});

export function lengthUnitOf(system: MeasurementSystem): string {
  return system === 'metric' ? 'm' : 'ft';
}

export function areaUnitOf(system: MeasurementSystem): string {
  return system === 'metric' ? 'm²' : 'ft²';
}

/** Fresh lists each time, so that no two markups share the defaults' arrays. */
function measurementDefaults(name: string, color: string, unit: string): MarkupProperties {
  return { ...MEASUREMENT_DEFAULTS, variables: [], subItems: [], name, color, unit };
}

export function buildToolDefaults(system: MeasurementSystem): ToolDefaults {
  const length = lengthUnitOf(system);
  return {
    select: {},
    vision_select: {},
    segment: measurementDefaults('Segment measurement', TOOL_COLORS.segment, length),
    linear: measurementDefaults('Linear measurement', TOOL_COLORS.linear, length),
    area: measurementDefaults('Area', TOOL_COLORS.area, areaUnitOf(system)),
    ruler: measurementDefaults('Measurement', '#ef4444', length),
    count: {
      name: 'Count',
      count: 0,
      shape: 'circle',
      symbolSize: 20,
      scaleWithZoom: true,
      useCustomSize: false,
      symbolWidth: 1,
      symbolHeight: 1,
      color: TOOL_COLORS.count,
      group: '',
      unitCost: 0,
      unit: 'ea',
    },
    note: { text: '', fontSize: 14, color: TOOL_COLORS.note },
    draw: { thickness: 2, ...STROKE_DEFAULTS, color: TOOL_COLORS.draw },
    highlight: { name: 'Highlight', color: TOOL_COLORS.highlight, alpha: 0.5, ...STROKE_DEFAULTS },
    legend: { title: 'Legend', showTitle: true, fontSize: 12, color: '#000000', backgroundColor: '#ffff00', alpha: 0.9 },
  };
}

/** The defaults with a patch merged into one tool's properties. */
export function updateToolDefault(defaults: ToolDefaults, tool: ToolName, patch: MarkupProperties): ToolDefaults {
  return { ...defaults, [tool]: { ...defaults[tool], ...patch } };
}

/** The defaults after a change of measurement system; the ruler keeps its unit. */
export function withMeasurementSystem(defaults: ToolDefaults, system: MeasurementSystem): ToolDefaults {
  const length = lengthUnitOf(system);
  return {
    ...defaults,
    segment: { ...defaults.segment, unit: length },
    linear: { ...defaults.linear, unit: length },
    area: { ...defaults.area, unit: areaUnitOf(system) },
  };
}
