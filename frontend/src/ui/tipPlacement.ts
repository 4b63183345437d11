// Where a tooltip stands: beside its trigger on the side asked for, on the opposite side where
// that one has no room and the other has, and moved along the trigger's edge to stay on screen.
export type TipSide = 'right' | 'top' | 'bottom' | 'left';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const opposite: Record<TipSide, TipSide> = { right: 'left', left: 'right', top: 'bottom', bottom: 'top' };

function besideAt(trigger: Box, tip: { width: number; height: number }, side: TipSide, gap: number) {
  switch (side) {
    case 'right':
      return { left: trigger.left + trigger.width + gap, top: trigger.top + (trigger.height - tip.height) / 2 };
    case 'left':
      return { left: trigger.left - gap - tip.width, top: trigger.top + (trigger.height - tip.height) / 2 };
    case 'bottom':
      return { left: trigger.left + (trigger.width - tip.width) / 2, top: trigger.top + trigger.height + gap };
    case 'top':
      return { left: trigger.left + (trigger.width - tip.width) / 2, top: trigger.top - gap - tip.height };
  }
}

function fits(at: { left: number; top: number }, tip: { width: number; height: number }, side: TipSide, viewport: { width: number; height: number }) {
  return side === 'left' || side === 'right' ? at.left >= 0 && at.left + tip.width <= viewport.width : at.top >= 0 && at.top + tip.height <= viewport.height;
}

const clamp = (v: number, max: number) => Math.max(0, Math.min(v, max));

/** The tooltip's top-left corner and the side it ended up on. */
export function placeTip(trigger: Box, tip: { width: number; height: number }, side: TipSide, viewport: { width: number; height: number }, gap = 6) {
  let placed = side;
  let at = besideAt(trigger, tip, side, gap);
  if (!fits(at, tip, side, viewport)) {
    const flipped = besideAt(trigger, tip, opposite[side], gap);
    if (fits(flipped, tip, opposite[side], viewport)) {
      placed = opposite[side];
      at = flipped;
    }
  }
  const left = placed === 'top' || placed === 'bottom' ? clamp(at.left, viewport.width - tip.width) : at.left;
  const top = placed === 'left' || placed === 'right' ? clamp(at.top, viewport.height - tip.height) : at.top;
  return { left, top, side: placed };
}
