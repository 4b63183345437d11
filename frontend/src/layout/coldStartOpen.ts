// The project a launch named, taken from the native side once per page. React's development
// double mount runs the layout's effect twice; the second run must still see the path the first
// one took, so the answer is kept here and handed to the first layout still mounted.
import { invoke } from '../shell';

let pending: Promise<string | null> | null = null;
let handled = false;

export function takePendingOpenPathOnce(take: () => Promise<string | null> = () => invoke<string | null>('take_pending_open_path')): Promise<string | null> {
  pending ??= take();
  return pending.then((path) => {
    if (handled || !path) return null;
    return path;
  });
}

/** Called by the layout that acts on the path, so no other does. */
export function markPendingOpenPathHandled(): void {
  handled = true;
}

export function resetColdStartForTests(): void {
  pending = null;
  handled = false;
}
