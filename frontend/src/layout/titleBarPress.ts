// What a press on the title bar's drag region does. The window move starts only once the held
// pointer has moved: started at the press, a window manager takes the pointer for the move and
// the second press of a double-click (which maximises) never reaches the page.

/** How far (CSS pixels) the held pointer moves before the window follows it. */
export const MOVE_THRESHOLD_PX = 3;

export type TitleBarPress = { phase: 'idle' } | { phase: 'pressed'; x: number; y: number };

export type TitleBarAction = 'none' | 'startMove' | 'toggleMaximize';

export const TITLE_BAR_IDLE: TitleBarPress = { phase: 'idle' };

export interface TitleBarStep {
  state: TitleBarPress;
  action: TitleBarAction;
}

/** A left press on the drag region; `clicks` is the event's click count. */
export function titleBarDown(x: number, y: number, clicks: number): TitleBarStep {
  if (clicks === 2) return { state: TITLE_BAR_IDLE, action: 'toggleMaximize' };
  return { state: { phase: 'pressed', x, y }, action: 'none' };
}

/** A pointer move anywhere in the window; `held` when the left button is still down. */
export function titleBarMove(state: TitleBarPress, x: number, y: number, held: boolean): TitleBarStep {
  if (state.phase !== 'pressed') return { state, action: 'none' };
  // The release went somewhere the page did not see it: the press is over.
  if (!held) return { state: TITLE_BAR_IDLE, action: 'none' };
  if (Math.hypot(x - state.x, y - state.y) < MOVE_THRESHOLD_PX) return { state, action: 'none' };
  return { state: TITLE_BAR_IDLE, action: 'startMove' };
}

/** The release, or the window losing the pointer (blur): a press that never moved moves nothing. */
export function titleBarUp(): TitleBarStep {
  return { state: TITLE_BAR_IDLE, action: 'none' };
}
