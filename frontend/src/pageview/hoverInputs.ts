// What the hover of a pointer standing still on the canvas depends on in the store: the tool and
// its mode, the snap preference, the page, its markups (snap targets) and its scale (the badge).
import type { AppState } from '../store/types';

/** A store change after which the hover is done again where the pointer stands. */
export function hoverInputsChanged(s: AppState, prev: AppState): boolean {
  return (
    s.activeTool !== prev.activeTool ||
    s.isCalibrating !== prev.isCalibrating ||
    s.isCuttingOut !== prev.isCuttingOut ||
    s.compare.active !== prev.compare.active ||
    s.currentPageId !== prev.currentPageId ||
    s.currentProject !== prev.currentProject ||
    s.preferences !== prev.preferences
  );
}
