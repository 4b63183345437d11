// Reads lengths as estimators type them: 10' 6", 10ft 6 1/2in, 6", 3 1/2, 1/4, 10-6, 2.5.
// With a foot or inch mark the result is feet; without one it is the plain number typed.

const QUANTITY = String.raw`(\d+\s+\d+\/\d+|\d+\/\d+|\d+(?:\.\d+)?)`;
const FEET_PART = new RegExp(QUANTITY + String.raw`\s*(?:'|ft)`);
const INCHES_PART = new RegExp(QUANTITY + String.raw`\s*(?:"|in)?`);
const FEET_OR_INCH_MARK = /['"]|ft|in/;

/** True when the text would be read as feet and inches (it holds a foot or inch mark, "ft" or "in"). */
export function hasFeetOrInchMark(text: string): boolean {
  return FEET_OR_INCH_MARK.test(text.toLowerCase());
}

/** The length typed, or null when the text holds no number. */
export function parseLengthFeet(text: string): number | null {
  const source = text.trim().toLowerCase();
  if (source === '') return null;
  const result = readLength(source);
  // "1e999" and the like would become a zero or infinite scale further on.
  return Number.isFinite(result) ? result : null;
}

function readLength(source: string): number {
  if (FEET_OR_INCH_MARK.test(source)) return readFeetAndInches(source);
  if (source.includes('-') && !source.includes('/')) {
    const parts = source.split('-');
    if (parts.length === 2) {
      const feet = parseFloat(parts[0]);
      const inches = parseFloat(parts[1]);
      if (!Number.isNaN(feet) && !Number.isNaN(inches)) return feet + inches / 12;
    }
  }
  return readMixedPiece(source);
}

function readFeetAndInches(source: string): number {
  const feetMatch = FEET_PART.exec(source);
  const feet = feetMatch ? readMixedPiece(feetMatch[1]) : 0;
  const afterFeet = feetMatch ? source.slice(feetMatch.index + feetMatch[0].length) : source;
  const inchesMatch = INCHES_PART.exec(afterFeet.replace(/^[\s-]+/, ''));
  const inches = inchesMatch ? readMixedPiece(inchesMatch[1]) : 0;
  return feet + inches / 12;
}

/** "3 1/2" is 3.5; anything else is read as a number piece. */
function readMixedPiece(piece: string): number {
  const trimmed = piece.trim();
  if (/\s/.test(trimmed)) {
    const parts = trimmed.split(/\s+/);
    if (parts.length === 2) return parseFloat(parts[0]) + readNumberPiece(parts[1]);
  }
  return readNumberPiece(trimmed);
}

/** "1/4" is 0.25; otherwise the leading decimal number ("1/0" gives 1, "abc" gives NaN). */
function readNumberPiece(piece: string): number {
  if (piece.includes('/')) {
    const parts = piece.split('/');
    if (parts.length === 2) {
      const numerator = parseFloat(parts[0]);
      const denominator = parseFloat(parts[1]);
      if (!Number.isNaN(numerator) && !Number.isNaN(denominator) && denominator !== 0) return numerator / denominator;
    }
  }
  return parseFloat(piece);
}
