/** When an input event happened: its own timeStamp, which a page busy drawing handles late; now
 * when it gives none. */
export function eventTime(e: { timeStamp?: number }): number {
  return e.timeStamp !== undefined && e.timeStamp > 0 ? e.timeStamp : performance.now();
}

const MODIFIERS: ReadonlySet<string> = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock']);

/** A key that only changes what others mean: pressed alone it is no input of its own. */
export function isModifierKey(key: string): boolean {
  return MODIFIERS.has(key);
}
