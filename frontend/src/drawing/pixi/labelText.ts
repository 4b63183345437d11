import { CanvasTextMetrics, Text, TextStyle } from 'pixi.js';
import type { LabelPlan, TextMeasurer } from '../plan';

/** Liberation Sans has Arial's metrics and is installed here; Arial itself where a system has it. */
export const LABEL_FONT_FAMILY = ['Liberation Sans', 'Arial', 'sans-serif'];

// Labels are rasterised at twice their size and twice the resolution, then shown at half scale.
const OVERSAMPLE = 2;

function styleFor(fontSize: number, color: number, bold: boolean, align: LabelPlan['align'], lineHeight?: number): TextStyle {
  return new TextStyle({
    fontFamily: LABEL_FONT_FAMILY,
    fontSize: fontSize * OVERSAMPLE,
    fill: color,
    fontWeight: bold ? 'bold' : 'normal',
    align,
    lineHeight: lineHeight === undefined ? undefined : lineHeight * OVERSAMPLE,
  });
}

// What decides each text's texture; a label whose look is unchanged is only moved.
const looks = new WeakMap<Text, string>();

/** What decides a label's texture. */
function lookOf(plan: LabelPlan): string {
  return `${plan.text}\u0000${plan.fontSize}\u0000${plan.color}\u0000${plan.bold}\u0000${plan.align}\u0000${plan.lineHeight ?? ''}`;
}

export function createLabelText(plan: LabelPlan): Text {
  const text = new Text({ text: plan.text, style: styleFor(plan.fontSize, plan.color, plan.bold, plan.align, plan.lineHeight), resolution: OVERSAMPLE });
  text.scale.set(1 / OVERSAMPLE);
  text.eventMode = 'none';
  looks.set(text, lookOf(plan));
  applyLabelPlan(text, plan);
  return text;
}

/** Lays the plan over an existing text object, re-rasterising only when its look changed. */
export function applyLabelPlan(text: Text, plan: LabelPlan): void {
  const look = lookOf(plan);
  if (looks.get(text) !== look) {
    text.text = plan.text;
    text.style = styleFor(plan.fontSize, plan.color, plan.bold, plan.align, plan.lineHeight);
    looks.set(text, look);
  }
  text.anchor.set(plan.anchor.x, plan.anchor.y);
  text.position.set(plan.x, plan.y);
  text.rotation = plan.rotation;
  text.zIndex = plan.z;
  text.visible = true;
}

/** The measure the plans use, from the same font and oversampling as the labels. */
export const measureLabelText: TextMeasurer = (text, fontSize, bold, lineHeight) => {
  const metrics = CanvasTextMetrics.measureText(text, styleFor(fontSize, 0, bold, 'left', lineHeight));
  return { width: metrics.width / OVERSAMPLE, height: metrics.height / OVERSAMPLE };
};
