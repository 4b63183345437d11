// The canvas's right-click menu waits for the native store's answer. When the page is busy, a
// press or a key the user made after the right-click can be handled before that answer comes; the
// menu then belongs to a moment the user has moved on from, and opening it over what they did
// next would read their input out of order.
import { isModifierKey } from '../ui/eventTime';

export class UserTurns {
  private turn = 0;

  /** A press, or a key other than a modifier alone. */
  took(e: { type: string; key?: string }): void {
    if (e.type !== 'keydown' || !isModifierKey(e.key ?? '')) this.turn++;
  }

  /** Answers `ask`'s result, or null when the user pressed or typed anything while it was pending. */
  async unlessOvertaken<T>(ask: Promise<T | null>): Promise<T | null> {
    const at = this.turn;
    const answer = await ask;
    return this.turn === at ? answer : null;
  }
}
