import { describe, expect, it } from 'vitest';
import { dashedEdge, strokePath, strokeWithHalo, vertexHandles } from '../strokes';
import { SELECTION_BLUE } from '../colors';

const pieces = (segments: [{ x: number }, { x: number }][]) => segments.map(([a, b]) => [a.x, b.x]);

describe('dashes', () => {
  it.each([
    ['whole periods then a last dash', 10, 2, 1, [[0, 2], [3, 5], [6, 8], [9, 10]]],
    ['periods ending exactly at the end', 9, 2, 1, [[0, 2], [3, 5], [6, 8]]],
    ['an edge shorter than one dash', 1, 2, 1, [[0, 1]]],
  ])('%s', (_, length, dash, gap, expected) => {
    expect(pieces(dashedEdge({ x: 0, y: 0 }, { x: length, y: 0 }, dash, gap))).toEqual(expected);
  });

  it('draws dotted lines at view scale 2 as dashes of 1 and gaps of 2.5', () => {
    const op = strokePath([{ x: 0, y: 0 }, { x: 7, y: 0 }], false, 'dotted', 2, { width: 1, color: 0, alpha: 1 });
    expect(op.kind === 'segments' && pieces(op.segments)).toEqual([[0, 1], [3.5, 4.5]]);
  });

  it('includes the closing edge of a closed dashed path', () => {
    const ring = [{ x: 0, y: 0 }, { x: 64, y: 0 }, { x: 64, y: 64 }];
    const open = strokePath(ring, false, 'dashed', 1, { width: 1, color: 0, alpha: 1 });
    const closed = strokePath(ring, true, 'dashed', 1, { width: 1, color: 0, alpha: 1 });
    expect(open.kind === 'segments' && open.segments.length).toBe(4);
    expect(closed.kind === 'segments' && closed.segments.length).toBe(7);
  });

  it('draws a halo under a selected stroke, at least 3/s wide', () => {
    const [halo, main] = strokeWithHalo([{ x: 0, y: 0 }, { x: 1, y: 0 }], false, 'solid', 2, { width: 1, color: 7, alpha: 1 }, true);
    expect(halo).toMatchObject({ kind: 'polyline', stroke: { width: 2.5, color: SELECTION_BLUE, alpha: 0.35 } });
    expect(main).toMatchObject({ stroke: { width: 1, color: 7 } });
  });
});

describe('vertexHandles', () => {
  const paths = [
    [{ x: 0, y: 0 }, { x: 1, y: 0 }],
    [{ x: 5, y: 5 }, { x: 6, y: 5 }],
  ];
  const look = (ops: ReturnType<typeof vertexHandles>) =>
    ops.map((op) => (op.kind === 'circle' ? [op.center.x, op.fill?.color, op.stroke?.color] : null));

  it.each([
    ['no selection: all white, blue outlines', [], [], [[0, 0xffffff, SELECTION_BLUE], [1, 0xffffff, SELECTION_BLUE], [5, 0xffffff, SELECTION_BLUE], [6, 0xffffff, SELECTION_BLUE]]],
    ['shape 1 only', [], [1], [[5, 0xffffff, SELECTION_BLUE], [6, 0xffffff, SELECTION_BLUE]]],
    ['point 1 selected: blue there, black outlines elsewhere', [1], [0], [[0, 0xffffff, 0], [1, SELECTION_BLUE, SELECTION_BLUE]]],
  ])('%s', (_, pointIndices, shapeIndices, expected) => {
    expect(look(vertexHandles(paths, { selected: true, pointIndices, shapeIndices }, 2))).toEqual(expected);
  });
});
