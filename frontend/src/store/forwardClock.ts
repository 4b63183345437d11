/**
 * A clock for updatedAt that only moves forward: two changes in the same millisecond (a save and
 * the edit after it) still get different times, so "changed since the file was written" holds.
 */
export function forwardClock(now: () => number = Date.now): () => string {
  let last = -Infinity;
  return () => {
    const t = now();
    last = t > last ? t : last + 1;
    return new Date(last).toISOString();
  };
}
