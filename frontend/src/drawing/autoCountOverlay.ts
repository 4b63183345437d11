import type { DrawOp } from './plan';
import type { ViewTransform } from './searchHighlights';

/** A detected symbol, in world units. */
export interface AutoCountCandidate {
  pageId: string;
  center: { x: number; y: number };
  bbox: { x: number; y: number; width: number; height: number };
  status: string;
}

const STATUS_COLORS = {
  accepted: { fill: 0x10b981, outline: 0x00e676, halo: 0x064e3b, alpha: 0.28 },
  low: { fill: 0xfacc15, outline: 0xffd54f, halo: 0x713f12, alpha: 0.3 },
  rejected: { fill: 0x64748b, outline: 0xef4444, halo: 0x450a0a, alpha: 0.18 },
} as const;

export function statusColors(status: string) {
  return status === 'accepted' || status === 'low' ? STATUS_COLORS[status] : STATUS_COLORS.rejected;
}

export interface AutoCountOverlayPlan {
  /** In screen pixels. */
  ops: DrawOp[];
  candidates: number;
  onScreen: number;
  /** The candidates' screen bounds, null without candidates. */
  bounds: { minX: number; minY: number; maxX: number; maxY: number } | null;
}

/** The page's candidates mapped to the screen through the view. */
export function planAutoCountOverlay(
  all: readonly AutoCountCandidate[],
  pageId: string,
  view: ViewTransform,
  screen: { width: number; height: number },
): AutoCountOverlayPlan {
  const ops: DrawOp[] = [];
  let onScreen = 0;
  let bounds: AutoCountOverlayPlan['bounds'] = null;
  const toScreen = (x: number, y: number) => ({ x: x * view.scale + view.x, y: y * view.scale + view.y });
  const page = all.filter((c) => c.pageId === pageId);
  for (const c of page) {
    const colors = statusColors(c.status);
    const a = toScreen(c.bbox.x, c.bbox.y);
    const b = toScreen(c.bbox.x + c.bbox.width, c.bbox.y + c.bbox.height);
    const centre = toScreen(c.center.x, c.center.y);
    const x = Math.min(a.x, b.x);
    const y = Math.min(a.y, b.y);
    const w = Math.max(10, Math.abs(b.x - a.x));
    const h = Math.max(10, Math.abs(b.y - a.y));
    ops.push(
      { kind: 'rect', x, y, w, h, fill: { color: colors.fill, alpha: colors.alpha }, stroke: { width: 7, color: colors.halo, alpha: 0.7 } },
      { kind: 'rect', x, y, w, h, stroke: { width: 3, color: colors.outline, alpha: 1 } },
      {
        kind: 'segments',
        segments: [
          [{ x: centre.x - 7, y: centre.y }, { x: centre.x + 7, y: centre.y }],
          [{ x: centre.x, y: centre.y - 7 }, { x: centre.x, y: centre.y + 7 }],
        ],
        stroke: { width: 3, color: colors.halo, alpha: 0.85 },
      },
      { kind: 'circle', center: centre, radius: 5, fill: { color: colors.outline, alpha: 1 } },
    );
    if (x + w >= 0 && y + h >= 0 && x <= screen.width && y <= screen.height) onScreen++;
    bounds = bounds
      ? { minX: Math.min(bounds.minX, x), minY: Math.min(bounds.minY, y), maxX: Math.max(bounds.maxX, x + w), maxY: Math.max(bounds.maxY, y + h) }
      : { minX: x, minY: y, maxX: x + w, maxY: y + h };
  }
  return { ops, candidates: page.length, onScreen, bounds };
}
