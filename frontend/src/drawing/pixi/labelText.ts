import { CanvasTextMetrics, Text, TextStyle } from 'pixi.js';
import { rasterFontSize } from '../labelRaster';
import type { LabelPlan, TextMeasurer } from '../plan';

/** Liberation Sans has Arial's metrics and is installed here; Arial itself where a system has it. */
export const LABEL_FONT_FAMILY = ['Liberation Sans', 'Arial', 'sans-serif'];

// Measured at twice their size, as they are rasterised (rasterFontSize).
const OVERSAMPLE = 2;

function styleFor(fontSize: number, color: number, bold: boolean, align: LabelPlan['align'], lineHeight?: number): TextStyle {
  return new TextStyle({
    fontFamily: LABEL_FONT_FAMILY,
    fontSize,
    fill: color,
    fontWeight: bold ? 'bold' : 'normal',
    align,
    lineHeight,
  });
}

// What decides each text's texture; a label whose look is unchanged is only moved and scaled.
const looks = new WeakMap<Text, string>();

/** What decides a label's texture. */
function lookOf(plan: LabelPlan, raster: number): string {
  return `${plan.text}\u0000${raster}\u0000${plan.color}\u0000${plan.bold}\u0000${plan.align}\u0000${plan.lineHeight === undefined ? '' : plan.lineHeight / plan.fontSize}`;
}

/** `devicePixelsPerWorld` defaults to 1 (a label drawn at its own size). */
export function createLabelText(plan: LabelPlan, devicePixelsPerWorld = 1): Text {
  const text = new Text({ text: plan.text, style: styleFor(1, plan.color, plan.bold, plan.align), resolution: 1 });
  text.eventMode = 'none';
  applyLabelPlan(text, plan, devicePixelsPerWorld);
  return text;
}

/** Lays the plan over an existing text object, re-rasterising only when its look changed. */
export function applyLabelPlan(text: Text, plan: LabelPlan, devicePixelsPerWorld = 1): void {
  const raster = rasterFontSize(plan.fontSize, devicePixelsPerWorld);
  const look = lookOf(plan, raster);
  const k = raster / plan.fontSize;
  if (looks.get(text) !== look) {
    text.text = plan.text;
    text.style = styleFor(raster, plan.color, plan.bold, plan.align, plan.lineHeight === undefined ? undefined : plan.lineHeight * k);
    looks.set(text, look);
  }
  text.scale.set(1 / k);
  text.anchor.set(plan.anchor.x, plan.anchor.y);
  text.position.set(plan.x, plan.y);
  text.rotation = plan.rotation;
  text.zIndex = plan.z;
  text.visible = true;
}

/** The measure the plans use, from the same font and oversampling as the labels. */
export const measureLabelText: TextMeasurer = (text, fontSize, bold, lineHeight) => {
  const style = styleFor(fontSize * OVERSAMPLE, 0, bold, 'left', lineHeight === undefined ? undefined : lineHeight * OVERSAMPLE);
  const metrics = CanvasTextMetrics.measureText(text, style);
  return { width: metrics.width / OVERSAMPLE, height: metrics.height / OVERSAMPLE };
};
