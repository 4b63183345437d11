import type { MarkupProperties } from '../markups/types';
import type { LineType } from '../markups/types';
import type { DrawContext } from './plan';

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && !Number.isNaN(value);
}

/** The view scale as divisions use it: never 0. */
export function safeScale(ctx: Pick<DrawContext, 'viewScale'>): number {
  return Math.max(0.0001, ctx.viewScale);
}

export function safePixelsPerFoot(ctx: Pick<DrawContext, 'pixelsPerFoot'>): number {
  return Math.max(0.0001, ctx.pixelsPerFoot);
}

/** properties.alpha clamped to 0..1, or the use's fallback. */
export function readAlpha(properties: MarkupProperties, fallback: number): number {
  return isNumber(properties.alpha) ? clamp(properties.alpha, 0, 1) : fallback;
}

/** World units: a real-world thickness zooms with the drawing, any other stays constant on screen. */
export function strokeWidth(properties: MarkupProperties, ctx: Pick<DrawContext, 'viewScale' | 'pixelsPerFoot'>): number {
  if (properties.realWorldThickness === true && isNumber(properties.lineThicknessFt)) {
    return Math.max(0.5, properties.lineThicknessFt * safePixelsPerFoot(ctx));
  }
  const w = [properties.lineThickness, properties.lineWidth, properties.thickness].find(isNumber) ?? 2;
  return Math.max(0.5, (w * 1.5) / safeScale(ctx));
}

export function lineTypeOf(properties: MarkupProperties): LineType {
  return properties.lineType === 'dashed' || properties.lineType === 'dotted' ? properties.lineType : 'solid';
}

/** The label overrides a markup's properties carry; each use supplies its own fallbacks. */
export interface LabelStyle {
  fontSize?: number;
  color?: string;
  bold?: boolean;
}

export function labelStyle(properties: MarkupProperties): LabelStyle {
  return {
    fontSize: isNumber(properties.labelFontSize) ? clamp(properties.labelFontSize, 8, 36) : undefined,
    color: typeof properties.labelColor === 'string' && properties.labelColor !== '' ? properties.labelColor : undefined,
    bold: typeof properties.labelBold === 'boolean' ? properties.labelBold : undefined,
  };
}

/** The style size, else properties.fontSize clamped to 8..36, else the fallback. */
export function styleOrFontSize(properties: MarkupProperties, fallback: number): number {
  const style = labelStyle(properties).fontSize;
  if (style !== undefined) return style;
  return isNumber(properties.fontSize) ? clamp(properties.fontSize, 8, 36) : fallback;
}

function variableValueText(value: number): string {
  if (Number.isInteger(value)) return String(value);
  return value.toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

/** "name: value unit" for each variable that asks to be shown. */
export function variableLines(properties: MarkupProperties): string[] {
  const variables = Array.isArray(properties.variables) ? properties.variables : [];
  const lines: string[] = [];
  for (const raw of variables) {
    if (typeof raw !== 'object' || raw === null) continue;
    const v = raw as { name?: unknown; value?: unknown; unit?: unknown; showLabel?: unknown };
    if (v.showLabel !== true || typeof v.name !== 'string' || v.name.trim() === '') continue;
    if (typeof v.value !== 'number' || !Number.isFinite(v.value)) continue;
    const unit = typeof v.unit === 'string' ? v.unit.trim() : '';
    lines.push(`${v.name.trim()}: ${variableValueText(v.value)}${unit ? ` ${unit}` : ''}`);
  }
  return lines;
}

/** Font scale a of area, edge and length labels: (style size, else fontSize clamped, else 22) / 22. */
export function measurementLabelFactor(properties: MarkupProperties): number {
  return styleOrFontSize(properties, 22) / 22;
}

/** The size of a label that should fill `room` world units with `chars` characters. */
export function fittedFontSize(room: number, chars: number, factor: number): number {
  if (room === 0) return clamp(24 * factor, 8, 96);
  return clamp(((room * 0.9) / (Math.max(1, chars) * 0.44)) * factor, 8, 96);
}

/** Labels sized for the screen: divided by the view scale held to 0.5..2. */
export function screenLabelScale(ctx: Pick<DrawContext, 'viewScale'>): number {
  return clamp(ctx.viewScale, 0.5, 2);
}
