// The select tool's drawing-layer content as draw operations: moved markups (drawn selected), the
// selection box, and the hover mark over a grabbable vertex.
import { planMarkup, type DrawContext, type DrawOp } from '../drawing';
import { NOT_SELECTED } from '../drawing';
import type { SelectPreview } from '../tools/select/SelectTool';

const BLUE = 0x3b82f6;

export function editPreviewOps(preview: SelectPreview, ctx: DrawContext): DrawOp[] {
  const s = ctx.viewScale > 0 ? ctx.viewScale : 1;
  if (preview.kind === 'box') {
    const { from, to } = preview;
    return [
      {
        kind: 'rect',
        x: Math.min(from.x, to.x),
        y: Math.min(from.y, to.y),
        w: Math.abs(to.x - from.x),
        h: Math.abs(to.y - from.y),
        fill: { color: BLUE, alpha: 0.2 },
        stroke: { width: 1 / s, color: BLUE, alpha: 1 },
      },
    ];
  }
  if (preview.kind === 'hover') {
    return [
      { kind: 'circle', center: preview.at, radius: 11 / s, fill: { color: 0x60a5fa, alpha: 0.24 } },
      { kind: 'circle', center: preview.at, radius: 4 / s, fill: { color: 0xffffff, alpha: 1 }, stroke: { width: 2 / s, color: 0x2563eb, alpha: 1 } },
    ];
  }
  const sel = preview.selection;
  const ops: DrawOp[] = [];
  for (const markup of preview.markups) {
    const selection = sel.selectedMarkupIds.includes(markup.id)
      ? { selected: true, pointIndices: [...(sel.selectedPointIndices[markup.id] ?? [])], shapeIndices: [...(sel.selectedShapeIndices[markup.id] ?? [])] }
      : NOT_SELECTED;
    ops.push(...planMarkup(markup, selection, ctx, preview.markups).ops);
  }
  return ops;
}
