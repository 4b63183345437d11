import type { Point } from '../geometry/types';
import type { ToolDefaults } from '../markups/toolDefaults';
import { BLACK, parseColor } from './colors';
import type { DrawContext, DrawOp } from './plan';
import { plainHandles, strokePath } from './strokes';
import { lineTypeOf, readAlpha, safeScale, strokeWidth } from './style';

/** The shape a tool is drawing; the last point is the pointer. */
export function planCurrentDrawing(
  points: readonly Point[],
  tool: string,
  toolDefaults: Partial<ToolDefaults>,
  ctx: Pick<DrawContext, 'viewScale' | 'pixelsPerFoot'>,
): DrawOp[] {
  if (points.length === 0 || tool === 'count') return [];
  const defaults = toolDefaults[tool as keyof ToolDefaults] ?? {};
  const s = safeScale(ctx);
  const color = parseColor(defaults.color ?? '#000000', BLACK);
  const width = strokeWidth(defaults, ctx);
  const lineType = lineTypeOf(defaults);
  const path = [...points];
  const handles = plainHandles(path.slice(0, -1), s);
  if (tool === 'area' || tool === 'highlight') {
    if (path.length < 2) return [];
    const alpha = readAlpha(defaults, 0.3);
    const closed = path.length > 2;
    const fill: DrawOp[] = closed ? [{ kind: 'shell', ring: path, holes: [], fill: { color, alpha } }] : [];
    return [...fill, strokePath(path, closed, lineType, s, { width, color, alpha }), ...handles];
  }
  if (tool === 'draw') return [strokePath(path, false, lineType, s, { width, color, alpha: readAlpha(defaults, 1) })];
  return [strokePath(path, false, lineType, s, { width, color, alpha: readAlpha(defaults, 0.8) }), ...handles];
}
