// "Last modified" texts: minutes, hours, yesterday, days, then the date.

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

/** The time since `then` as the project lists show it; a time in the future reads "Just now". */
export function relativeTime(then: Date, now: Date, formatDate: (d: Date) => string = (d) => d.toLocaleDateString()): string {
  const elapsed = now.getTime() - then.getTime();
  const m = Math.floor(elapsed / MINUTE);
  const h = Math.floor(elapsed / HOUR);
  const d = Math.floor(elapsed / DAY);
  if (m < 1) return 'Just now';
  if (m < 60) return `${m}m ago`;
  if (h < 24) return h === 0 ? `${m}m ago` : `${h}h ago`;
  if (d === 1) return 'Yesterday';
  if (d < 7) return `${d} days ago`;
  return formatDate(then);
}

/** The entry's updatedAt, else its createdAt; "" when neither is a time. */
export function lastModifiedText(entry: { updatedAt?: string; createdAt?: string }, now: Date): string {
  const stamp = entry.updatedAt || entry.createdAt;
  const then = stamp ? new Date(stamp) : null;
  return then && !Number.isNaN(then.getTime()) ? relativeTime(then, now) : '';
}
