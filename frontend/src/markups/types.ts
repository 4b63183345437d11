import type { Path } from '../geometry/types';

export const MARKUP_TYPES = [
  'area',
  'linear',
  'segment',
  'ruler',
  'count',
  'note',
  'draw',
  'highlight',
  'legend',
] as const;

export type MarkupType = (typeof MARKUP_TYPES)[number];

/** The document id, ":" and the 0-based page index; "default" stands for no page. */
export type PageId = string;

export const DEFAULT_PAGE_ID: PageId = 'default';

export type LineType = 'solid' | 'dashed' | 'dotted';
export type CountShape = 'circle' | 'square' | 'triangle';

/**
 * A free JSON object: the keys below are the ones the application reads; any other key a file
 * brings along is kept as it is.
 */
export interface MarkupProperties {
  name?: string;
  color?: string;
  alpha?: number;
  value?: number;
  count?: number;
  unit?: string;
  unitCost?: number;
  wastePercent?: number;
  markupPercent?: number;
  group?: string;
  formula?: string;
  variables?: unknown[];
  subItems?: unknown[];
  recordingGroupId?: string;
  deduction?: boolean;
  holeIndices?: number[];
  hidden?: boolean;
  lineThickness?: number;
  lineWidth?: number;
  thickness?: number;
  realWorldThickness?: boolean;
  lineThicknessFt?: number;
  lineType?: LineType;
  showLabel?: boolean;
  showLengthLabel?: boolean;
  showEdgeLengths?: boolean;
  showBoundingBox?: boolean;
  labelFontSize?: number;
  labelColor?: string;
  labelBold?: boolean;
  shape?: CountShape;
  symbolSize?: number;
  scaleWithZoom?: boolean;
  useCustomSize?: boolean;
  symbolWidth?: number;
  symbolHeight?: number;
  text?: string;
  fontSize?: number;
  title?: string;
  showTitle?: boolean;
  backgroundColor?: string;
  [key: string]: unknown;
}

/** One markup, the same record the native markup store mirrors. */
export interface MarkupData {
  id: string;
  type: MarkupType;
  pageId: PageId;
  paths: Path[];
  properties: MarkupProperties;
}

/** Every markup of a project, listed under its page. */
export type MarkupsByPage = Record<PageId, MarkupData[]>;

/** The types whose value the model maintains; an edit that empties one of them deletes it. */
const MAINTAINED_MEASUREMENT_TYPES: ReadonlySet<string> = new Set(['area', 'linear', 'segment']);

export function isMeasurementMarkup(markup: Pick<MarkupData, 'type'>): boolean {
  return markup.type === 'area' || markup.type === 'linear' || markup.type === 'segment' || markup.type === 'ruler';
}

export function isCountMarkup(markup: Pick<MarkupData, 'type'>): boolean {
  return markup.type === 'count';
}

export function isNoteMarkup(markup: Pick<MarkupData, 'type'>): boolean {
  return markup.type === 'note';
}

export function isMaintainedMeasurementType(type: string): boolean {
  return MAINTAINED_MEASUREMENT_TYPES.has(type);
}

/** The page list a markup is filed under: its pageId, or "default" when that is empty. */
export function markupPageKey(pageId: PageId | null | undefined): PageId {
  return pageId ? pageId : DEFAULT_PAGE_ID;
}
