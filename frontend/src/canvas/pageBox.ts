// The page box in PDF points as `get_page_dimensions` answers it.

/** [x0, y0, x1, y1] in PDF points. */
export type PageBox = readonly [number, number, number, number];

/** A rectangle in PDF points of the page box. */
export interface PointRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Width and height of the box; throws when either is 0 or less. */
export function pageBoxSize(box: PageBox): { width: number; height: number } {
  const width = box[2] - box[0];
  const height = box[3] - box[1];
  if (!(width > 0) || !(height > 0)) throw new Error(`Invalid page dimensions: ${width} x ${height}`);
  return { width, height };
}
