import type { MarkupData, MarkupProperties, MarkupType } from '../../markups/types';
import type { Path } from '../../geometry/types';
import { approximateTextSize } from '../plan';
import type { DrawContext } from '../plan';

export const ctx = (over: Partial<DrawContext> = {}): DrawContext => ({
  viewScale: 1,
  pixelsPerFoot: 54,
  system: 'imperial',
  dark: false,
  measureText: approximateTextSize,
  ...over,
});

export const markup = (type: MarkupType, paths: Path[], properties: MarkupProperties = {}, id = 'm1'): MarkupData => ({
  id,
  type,
  pageId: 'doc:0',
  paths,
  properties,
});

export const square = (x: number, y: number, side: number): Path => [
  { x, y },
  { x: x + side, y },
  { x: x + side, y: y + side },
  { x, y: y + side },
];
