/** A position in world units: page coordinates at 3 units per PDF point, origin at the page box's top-left corner. */
export interface Point {
  x: number;
  y: number;
}

/** A list of points; read as closed (a ring) where the caller says so, without repeating the first point. */
export type Path = Point[];

/** Left, top, width and height. */
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The nearest edge of a path: `index` is the position of the edge's first vertex. */
export interface NearestEdge {
  index: number;
  point: Point;
  distance: number;
}

export interface ClosestPoint {
  point: Point;
  distance: number;
}
