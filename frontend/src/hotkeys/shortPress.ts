// A letter that also pans while held (S, D) acts as a toggle only when tapped: released before the
// keyboard would start repeating it, so holding it to pan never flips the toggle. Keys are named
// as the shortcuts name them (keyName).
import { eventTime } from '../ui/eventTime';
import { keyName } from './keysTaken';

/** Shorter than the usual key-repeat delay (500 ms and up on desktops). */
export const SHORT_PRESS_MS = 300;

type KeyEventTimes = Pick<KeyboardEvent, 'key'> & { code?: string; timeStamp?: number };

export class ShortPress {
  private downAt: number | null = null;

  constructor(private readonly key: string) {}

  /** Pass every keydown; a repeat or another key cancels the tap. */
  down(e: KeyEventTimes & Pick<KeyboardEvent, 'repeat'>, eligible: boolean): void {
    if (keyName(e).toLowerCase() !== this.key || !eligible) this.downAt = null;
    else if (e.repeat) this.downAt = null;
    else this.downAt = eventTime(e);
  }

  /** True on the keyup that ends a tap of the key. */
  up(e: KeyEventTimes): boolean {
    if (keyName(e).toLowerCase() !== this.key || this.downAt === null) return false;
    const tapped = eventTime(e) - this.downAt < SHORT_PRESS_MS;
    this.downAt = null;
    return tapped;
  }

  /** The window lost focus: a press in progress is no tap. */
  reset(): void {
    this.downAt = null;
  }
}
