// The overlay page lies under its alignment, so its view tiles are planned for the screen as the
// overlay page sees it.
import type { ViewTilesFrame } from '../canvas/viewTiles';
import { applyAffine, invertAffine, type Affine } from './affine';

/** The frame as the overlay page sees it: the screen mapped back through the alignment, as an
 * upright view of the box around it, at the sharpest scale the alignment draws the page at. A
 * map that squashes the page leaves the frame as it is. */
export function overlayFrame(frame: ViewTilesFrame, transform: Affine): ViewTilesFrame {
  const back = invertAffine(transform);
  if (!back) return frame;
  const { view, screen } = frame;
  const corners = [
    { x: 0, y: 0 },
    { x: screen.width, y: 0 },
    { x: 0, y: screen.height },
    { x: screen.width, y: screen.height },
  ].map((p) => applyAffine(back, { x: (p.x - view.x) / view.scale, y: (p.y - view.y) / view.scale }));
  const xs = corners.map((p) => p.x);
  const ys = corners.map((p) => p.y);
  const left = Math.min(...xs), top = Math.min(...ys);
  const scale = view.scale * Math.max(Math.hypot(transform.a, transform.b), Math.hypot(transform.c, transform.d));
  return {
    view: { scale, x: -left * scale, y: -top * scale },
    screen: { width: (Math.max(...xs) - left) * scale, height: (Math.max(...ys) - top) * scale },
    dpr: frame.dpr,
  };
}
