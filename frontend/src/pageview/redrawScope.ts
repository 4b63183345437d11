// Which of the page's markups a redraw pass draws again. Labels carry lengths and areas in the
// page's scale and the chosen units, and a legend lists the markups of its page: both must follow
// changes that touch no markup record of their own.
import type { MarkupData } from '../markups/types';
import type { AppState } from '../store/types';
import type { MeasurementSystem } from '../units/types';

/** What every label of the page is drawn with. */
export interface LabelContext {
  pixelsPerFoot: number;
  system: MeasurementSystem;
  dark: boolean;
}

export function sameLabelContext(a: LabelContext | null, b: LabelContext): boolean {
  return a !== null && a.pixelsPerFoot === b.pixelsPerFoot && a.system === b.system && a.dark === b.dark;
}

export interface RedrawInputs {
  /** Everything is drawn again (a new page, a zoom, a new layer, another label context). */
  all: boolean;
  isDirty(id: string): boolean;
  selectionChanged: ReadonlySet<string>;
  /** Markups were added to or removed from the page since the last pass. */
  membersChanged: boolean;
}

/** The ids of the page's markups to draw again, in page order. */
export function markupsToRedraw(markups: readonly MarkupData[], inputs: RedrawInputs): string[] {
  if (inputs.all) return markups.map((m) => m.id);
  const changed = markups.filter((m) => inputs.isDirty(m.id) || inputs.selectionChanged.has(m.id));
  const listChanged = inputs.membersChanged || changed.some((m) => m.type !== 'legend');
  return markups.filter((m) => changed.includes(m) || (listChanged && m.type === 'legend')).map((m) => m.id);
}

/** A store change that the canvas's markups must be drawn again for. */
export function needsRedrawPass(s: AppState, prev: AppState): boolean {
  return (
    s.currentProject !== prev.currentProject ||
    s.selectionRev !== prev.selectionRev ||
    s.currentPageId !== prev.currentPageId ||
    s.preferences.measurementSystem !== prev.preferences.measurementSystem
  );
}
