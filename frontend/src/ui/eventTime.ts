/** When an input event happened: its own timeStamp, which a page busy drawing handles late; now
 * when it gives none. */
export function eventTime(e: { timeStamp?: number }): number {
  return e.timeStamp !== undefined && e.timeStamp > 0 ? e.timeStamp : performance.now();
}
