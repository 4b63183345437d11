// A letter that also pans while held (S, D) acts as a toggle only when tapped: released before the
// keyboard would start repeating it, so holding it to pan never flips the toggle. Keys are named
// as the shortcuts name them (keyName).
import { keyName } from './keysTaken';

/** Shorter than the usual key-repeat delay (500 ms and up on desktops). */
export const SHORT_PRESS_MS = 300;

export class ShortPress {
  private downAt: number | null = null;

  constructor(
    private readonly key: string,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** Pass every keydown; a repeat or another key cancels the tap. */
  down(e: Pick<KeyboardEvent, 'key' | 'repeat'> & { code?: string }, eligible: boolean): void {
    if (keyName(e).toLowerCase() !== this.key || !eligible) this.downAt = null;
    else if (e.repeat) this.downAt = null;
    else this.downAt = this.now();
  }

  /** True on the keyup that ends a tap of the key. */
  up(e: Pick<KeyboardEvent, 'key'> & { code?: string }): boolean {
    if (keyName(e).toLowerCase() !== this.key || this.downAt === null) return false;
    const tapped = this.now() - this.downAt < SHORT_PRESS_MS;
    this.downAt = null;
    return tapped;
  }

  /** The window lost focus: a press in progress is no tap. */
  reset(): void {
    this.downAt = null;
  }
}
