// The colour matrix laid over the page image: the dark theme inverts the drawing, monochrome
// turns it grey by its luminance. Alpha is never touched.
export type ResolvedTheme = "light" | "dark";

const LUMA = [0.2126, 0.7152, 0.0722];

/** A 4 x 5 colour matrix (row-major, offsets 0 to 1), or null when the page is shown as it is. */
export function pageFilterMatrix(theme: ResolvedTheme, monochrome: boolean): number[] | null {
  const dark = theme === "dark";
  if (!dark && !monochrome) return null;
  const sign = dark ? -1 : 1;
  const offset = dark ? 1 : 0;
  const row = (channel: number) =>
    monochrome ? [...LUMA.map((w) => sign * w), 0, offset] : [0, 1, 2].map((c) => (c === channel ? sign : 0)).concat([0, offset]);
  return [...row(0), ...row(1), ...row(2), 0, 0, 0, 1, 0];
}
