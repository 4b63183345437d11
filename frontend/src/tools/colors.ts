/** A "#rgb" or "#rrggbb" colour as 0xRRGGBB; the fallback for anything else (names included). */
export function colorNumber(color: unknown, fallback: number): number {
  if (typeof color !== 'string') return fallback;
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(color);
  if (short) return parseInt(short[1] + short[1] + short[2] + short[2] + short[3] + short[3], 16);
  const long = /^#([0-9a-f]{6})$/i.exec(color);
  return long ? parseInt(long[1], 16) : fallback;
}
