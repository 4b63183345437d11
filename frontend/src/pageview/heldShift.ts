// Whether Shift is held, from the window's key events. WebKitGTK gives an event the modifier
// state from before it (the keyup of Shift itself still says shiftKey, its keydown does not), so
// the Shift keys are followed by their own presses and releases, each of the two on its own;
// any other key's shiftKey only corrects a Shift pressed or released while another window had
// the keyboard.

export type ShiftKeyEvent = Pick<KeyboardEvent, 'type' | 'key' | 'code' | 'shiftKey'>;

export class HeldShift {
  private readonly keys = new Set<string>();

  get held(): boolean {
    return this.keys.size > 0;
  }

  /** Takes a keydown or keyup; answers whether Shift is held after it. */
  key(e: ShiftKeyEvent): boolean {
    if (e.key === 'Shift') {
      const which = e.code || 'Shift';
      if (e.type === 'keydown') this.keys.add(which);
      else if (e.type === 'keyup') this.keys.delete(which);
    } else if (e.type === 'keydown' && e.shiftKey !== this.held) {
      this.keys.clear();
      if (e.shiftKey) this.keys.add('Shift');
    }
    return this.held;
  }

  /** The window lost the keyboard: its releases go elsewhere, so nothing counts as held. */
  reset(): void {
    this.keys.clear();
  }
}
