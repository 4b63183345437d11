import type { DrawOp } from './plan';

/** A search hit's corners in world units, each [x, y]. */
export interface HitQuad {
  ul: [number, number];
  ur: [number, number];
  lr: [number, number];
  ll: [number, number];
}

/** The view transform: screen = world × scale + (x, y). */
export interface ViewTransform {
  scale: number;
  x: number;
  y: number;
}

export function planSearchHighlights(hits: readonly HitQuad[], viewScale: number): DrawOp[] {
  const s = Math.max(0.0001, viewScale);
  return hits.map((hit) => ({
    kind: 'polygon',
    points: [hit.ul, hit.ur, hit.lr, hit.ll].map(([x, y]) => ({ x, y })),
    fill: { color: 0xffff00, alpha: 0.35 },
    stroke: { width: 2 / s, color: 0xff8800, alpha: 0.9 },
  }));
}

/** The view that frames every hit with 100 px to spare on each side, zoomed at most 2.5. */
export function frameSearchHits(hits: readonly HitQuad[], screen: { width: number; height: number }): ViewTransform | null {
  if (hits.length === 0) return null;
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const h of hits) {
    minX = Math.min(minX, h.ul[0], h.ll[0]);
    maxX = Math.max(maxX, h.ur[0], h.lr[0]);
    minY = Math.min(minY, h.ul[1], h.ur[1]);
    maxY = Math.max(maxY, h.ll[1], h.lr[1]);
  }
  const fit = Math.min((screen.width - 200) / (maxX - minX), (screen.height - 200) / (maxY - minY));
  const scale = Number.isNaN(fit) ? 2.5 : Math.min(2.5, Math.max(0.1, fit));
  return {
    scale,
    x: screen.width / 2 - ((minX + maxX) / 2) * scale,
    y: screen.height / 2 - ((minY + maxY) / 2) * scale,
  };
}
