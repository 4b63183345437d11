import { describe, expect, it } from 'vitest';
import {
  boundingRect,
  closestPointOnSegment,
  distance,
  nearestEdge,
  pathLength,
  pathMidpoint,
  pointInPolygon,
  ringHoldsPoint,
  polygonArea,
  polygonCentroid,
} from '../primitives';
import type { Path } from '../types';

const p = (x: number, y: number) => ({ x, y });
const square: Path = [p(0, 0), p(10, 0), p(10, 10), p(0, 10)];

describe('lengths', () => {
  it.each([
    ['empty path', [], 0],
    ['single point', [p(1, 1)], 0],
    ['3-4-5 triangle leg', [p(0, 0), p(3, 4)], 5],
    ['open, no closing edge', [p(0, 0), p(10, 0), p(10, 10)], 20],
  ])('pathLength of %s', (_label, path, expected) => {
    expect(pathLength(path as Path)).toBe(expected);
  });

  it('distance is Euclidean', () => {
    expect(distance(p(1, 1), p(4, 5))).toBe(5);
  });

  it.each([
    ['empty path', [], p(0, 0)],
    ['single point', [p(3, 7)], p(3, 7)],
    ['leading zero-length segment', [p(0, 0), p(0, 0), p(10, 0)], p(5, 0)],
    ['midpoint in the second segment', [p(0, 0), p(2, 0), p(2, 8)], p(2, 3)],
    ['only zero-length segments', [p(4, 4), p(4, 4)], p(4, 4)],
  ])('pathMidpoint of %s', (_label, path, expected) => {
    expect(pathMidpoint(path as Path)).toEqual(expected);
  });
});

describe('rectangles and areas', () => {
  it('boundingRect spans the points and is empty for no points', () => {
    expect(boundingRect([p(5, -2), p(-1, 3), p(2, 8)])).toEqual({ x: -1, y: -2, w: 6, h: 10 });
    expect(boundingRect([])).toEqual({ x: 0, y: 0, w: 0, h: 0 });
  });

  it.each([
    ['clockwise square', square, 100],
    ['counter-clockwise square', [...square].reverse(), 100],
    ['triangle', [p(0, 0), p(4, 0), p(0, 3)], 6],
    ['two points', [p(0, 0), p(4, 0)], 0],
  ])('polygonArea of %s', (_label, ring, expected) => {
    expect(polygonArea(ring as Path)).toBe(expected);
  });

  it.each([
    ['square', square, p(5, 5)],
    ['L-shape', [p(0, 0), p(20, 0), p(20, 10), p(10, 10), p(10, 20), p(0, 20)], p(25 / 3, 25 / 3)],
    ['two points: the mean', [p(0, 0), p(4, 2)], p(2, 1)],
    ['collinear ring: the first point', [p(1, 1), p(2, 2), p(3, 3)], p(1, 1)],
  ])('polygonCentroid of %s', (_label, ring, expected) => {
    const c = polygonCentroid(ring as Path);
    expect(c.x).toBeCloseTo(expected.x, 10);
    expect(c.y).toBeCloseTo(expected.y, 10);
  });
});

describe('pointInPolygon', () => {
  it.each([
    ['centre', p(5, 5), true],
    ['outside', p(15, 5), false],
    ['on the left edge', p(0, 5), true],
    ['on the right edge', p(10, 5), false],
  ])('%s of a square', (_label, point, expected) => {
    expect(pointInPolygon(point, square)).toBe(expected);
  });

  it('is false for fewer than 3 points', () => {
    expect(pointInPolygon(p(0, 0), [p(-1, -1), p(1, 1)])).toBe(false);
  });
});

describe('ringHoldsPoint (which shell a cut-out belongs to)', () => {
  it.each([
    ['centre', p(5, 5), true],
    ['the right edge', p(10, 5), true],
    ['the bottom-right corner', p(10, 10), true],
    ['the top-left corner', p(0, 0), true],
    ['just outside the right edge', p(10.001, 5), false],
    ['outside', p(15, 5), false],
  ])('%s', (_label, point, expected) => {
    expect(ringHoldsPoint(point, square)).toBe(expected);
  });
});

describe('closest points and edges', () => {
  it.each([
    ['projection inside', p(5, 3), p(0, 0), p(10, 0), p(5, 0), 3],
    ['clamped before a', p(-3, 4), p(0, 0), p(10, 0), p(0, 0), 5],
    ['clamped after b', p(13, 4), p(0, 0), p(10, 0), p(10, 0), 5],
    ['zero-length segment', p(3, 4), p(0, 0), p(0, 0), p(0, 0), 5],
  ])('closestPointOnSegment: %s', (_label, point, a, b, expectedPoint, expectedDistance) => {
    expect(closestPointOnSegment(point, a, b)).toEqual({ point: expectedPoint, distance: expectedDistance });
  });

  it('nearestEdge finds the closing edge only when closed', () => {
    const near = p(-1, 5);
    expect(nearestEdge(near, square, 5, true)).toEqual({ index: 3, point: p(0, 5), distance: 1 });
    expect(nearestEdge(near, square, 5, false)).toBeNull();
  });

  it('nearestEdge needs an edge strictly nearer than the maximum', () => {
    expect(nearestEdge(p(5, -2), square, 2)).toBeNull();
    expect(nearestEdge(p(5, -2), square, 2.001)).toEqual({ index: 0, point: p(5, 0), distance: 2 });
    expect(nearestEdge(p(0, 0), [p(0, 0)], 10)).toBeNull();
  });

  it('nearestEdge picks the nearest of several edges', () => {
    expect(nearestEdge(p(9, 6), square, 100)?.index).toBe(1);
  });
});
