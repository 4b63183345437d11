import type { Path, Point } from '../geometry/types';
import type { MeasurementSystem } from '../units/types';
import { Z_LABEL as LABEL_Z } from './zOrder';

/** Colour as 0xRRGGBB and an opacity 0..1. */
export interface Fill {
  color: number;
  alpha: number;
}

export interface Stroke {
  width: number;
  color: number;
  alpha: number;
}

/**
 * One drawing instruction in the coordinates of the object it is drawn into (world units for
 * markups, screen pixels for the auto-count overlay). A renderer paints them in order.
 */
export type DrawOp =
  /** Round caps and joins; a closed polyline returns to its first point. */
  | { kind: 'polyline'; points: Path; closed: boolean; stroke: Stroke }
  /** Separate straight pieces (dashes), stroked together with flat caps. */
  | { kind: 'segments'; segments: [Point, Point][]; stroke: Stroke }
  /** A filled ring with rings cut out of it. */
  | { kind: 'shell'; ring: Path; holes: Path[]; fill: Fill }
  | { kind: 'polygon'; points: Path; fill?: Fill; stroke?: Stroke }
  | { kind: 'circle'; center: Point; radius: number; fill?: Fill; stroke?: Stroke }
  | { kind: 'ellipse'; center: Point; rx: number; ry: number; fill?: Fill; stroke?: Stroke }
  | { kind: 'rect'; x: number; y: number; w: number; h: number; radius?: number; fill?: Fill; stroke?: Stroke };

export type TextAlign = 'left' | 'center' | 'right';

/** One text object of the labels layer, cached by its key. Sizes are in the units of the layer (world). */
export interface LabelPlan {
  key: string;
  text: string;
  x: number;
  y: number;
  fontSize: number;
  color: number;
  bold: boolean;
  /** Which point of the text box sits at (x, y): 0.5, 0.5 is its centre. */
  anchor: Point;
  align: TextAlign;
  /** Distance between baselines; absent for one-line texts. */
  lineHeight?: number;
  /** Radians, clockwise on screen. */
  rotation: number;
  z: number;
}

/** What one markup's graphics object and its labels show. */
export interface MarkupPlan {
  id: string;
  z: number;
  /** False for hidden markups: the graphics and every label of the markup are hidden. */
  visible: boolean;
  ops: DrawOp[];
  labels: LabelPlan[];
}

/** Width and height of a text at a font size, in the same units as the size. */
export type TextMeasurer = (text: string, fontSize: number, bold: boolean, lineHeight?: number) => { width: number; height: number };

/** Everything a plan depends on besides the markup itself. */
export interface DrawContext {
  /** View scale s: screen pixels per world unit. */
  viewScale: number;
  /** The page's world units per real foot. */
  pixelsPerFoot: number;
  system: MeasurementSystem;
  dark: boolean;
  measureText: TextMeasurer;
}

/** The selection state of one markup. */
export interface MarkupSelection {
  selected: boolean;
  /** Vertex positions; one index names that position in every path. */
  pointIndices: readonly number[];
  /** Path indices; empty means every path. */
  shapeIndices: readonly number[];
}

export const NOT_SELECTED: MarkupSelection = Object.freeze({ selected: false, pointIndices: [], shapeIndices: [] });

/**
 * A rough measure (Arial-like average advance 0.55 em, line height 1.15 em) for places where
 * no text engine is at hand; the canvas passes the real one.
 */
export const approximateTextSize: TextMeasurer = (text, fontSize, bold, lineHeight) => {
  const lines = text.split('\n');
  const longest = Math.max(...lines.map((l) => l.length));
  return {
    width: longest * fontSize * (bold ? 0.6 : 0.55),
    height: lines.length === 1 ? fontSize * 1.15 : (lines.length - 1) * (lineHeight ?? fontSize * 1.15) + fontSize * 1.15,
  };
};

/** A one-line, upright label centred on its position in the labels' own z; `extra` overrides any of that. */
export function centredLabel(
  key: string,
  text: string,
  at: Point,
  fontSize: number,
  color: number,
  bold: boolean,
  extra: Partial<LabelPlan> = {},
): LabelPlan {
  return { key, text, x: at.x, y: at.y, fontSize, color, bold, anchor: { x: 0.5, y: 0.5 }, align: 'center', rotation: 0, z: LABEL_Z, ...extra };
}
