import { colord, extend } from 'colord';
import namesPlugin from 'colord/plugins/names';

extend([namesPlugin]);

export const SELECTION_BLUE = 0x2563eb;
export const HALO_ALPHA = 0.35;
export const WHITE = 0xffffff;
export const BLACK = 0x000000;

/** A number as it is; a CSS colour text (names, hex, rgb(), hsl()); six bare hex digits; else the fallback. */
export function parseColor(value: unknown, fallback: number): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value !== 'string' || value === '') return fallback;
  const parsed = colord(value);
  if (parsed.isValid()) {
    const { r, g, b } = parsed.toRgb();
    return (Math.round(r) << 16) | (Math.round(g) << 8) | Math.round(b);
  }
  const bare = value.replace(/#/g, '');
  return /^[0-9a-fA-F]{6}$/.test(bare) ? parseInt(bare, 16) : fallback;
}

/** The theme's plain text colour: white on dark, black on light. */
export function themeText(dark: boolean): number {
  return dark ? WHITE : BLACK;
}
