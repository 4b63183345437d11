// The size labels are rasterised at: twice their size on the device, shown scaled to their size
// in the world. The raster size moves in quarter-octave steps, so a label that keeps its size on
// screen is never rasterised again when the view zooms, one that grows with the drawing only
// every fifth or so, and none is sampled down so far that its strokes alias.
const OVERSAMPLE = 2;
const MAX_RASTER_FONT = 384;

/** The font size in texture pixels for a label of `fontSize` world units drawn at
 * `devicePixelsPerWorld` (view scale times device pixel ratio). */
export function rasterFontSize(fontSize: number, devicePixelsPerWorld: number): number {
  const want = fontSize * devicePixelsPerWorld * OVERSAMPLE;
  if (!(want > 1)) return 1;
  return Math.min(MAX_RASTER_FONT, 2 ** (Math.ceil(Math.log2(want) * 4) / 4));
}
