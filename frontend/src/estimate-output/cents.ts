/** Rounded to cents, halves toward positive infinity: 0.125 → 0.13, -0.125 → -0.12. */
export function roundCents(value: number): number {
  return Math.round(value * 100) / 100;
}

/**
 * A text cell a spreadsheet would read as a formula: "=", "+", "-" or "@" first, or a tab or
 * carriage return first, which some spreadsheets skip before reading the rest as a formula.
 */
export function looksLikeFormula(text: string): boolean {
  return /^[=+\-@\t\r]/.test(text);
}
