// A dropdown menu of the first screen whose menu code loads after the first frame. Until it has,
// its trigger is a stand-in drawn the same way: a press on it (the pointer, Enter, Space or the
// down arrow, as the menu itself opens) is kept and opens the menu once the code is here unless
// Escape came after it, and a stand-in that has the focus hands it to the real trigger.
import { useState, type ComponentType, type KeyboardEvent, type PointerEvent, type RefCallback } from 'react';
import { laterPart, useLaterPartsRequested } from './laterParts';

/** How the real menu starts: `open` for its root's `defaultOpen`, `focus` for its trigger's `autoFocus`. */
export interface MenuStart {
  open: boolean;
  focus: boolean;
}

/** Spread onto the stand-in's trigger button. */
export interface StandInTrigger {
  ref: RefCallback<HTMLButtonElement>;
  onPointerDown(e: PointerEvent<HTMLButtonElement>): void;
  onKeyDown(e: KeyboardEvent<HTMLButtonElement>): void;
}

const opensMenu = (key: string) => key === 'Enter' || key === ' ' || key === 'ArrowDown';

/** The stand-in's handlers, writing into `start` what the real menu will start with. */
export function standInTrigger(start: MenuStart): StandInTrigger {
  return {
    // The focus is read as a stand-in leaves the page, while it is still there to hold it, and
    // given to the next stand-in (the one drawn while the code is on its way) or the real trigger.
    ref: (button) => {
      if (!button) return;
      if (start.focus) button.focus();
      return () => void (start.focus = document.activeElement === button);
    },
    onPointerDown(e) {
      if (e.button === 0 && !e.ctrlKey) start.open = true;
    },
    onKeyDown(e) {
      // Escape after a press: the menu it would open stays shut, as the real menu would close.
      if (e.key === 'Escape') start.open = false;
      if (!opensMenu(e.key)) return;
      e.preventDefault();
      start.open = true;
    },
  };
}

/** The menu `load` gives, drawn as `StandIn` until the later parts are requested and its code is here. */
export function laterMenu<P extends object>(
  load: () => Promise<ComponentType<P & { start: MenuStart }>>,
  StandIn: ComponentType<P & { standIn: StandInTrigger }>,
): ComponentType<P> {
  type Both = P & { start: MenuStart; standIn: StandInTrigger };
  const Menu = laterPart(load as () => Promise<ComponentType<Both>>, StandIn as ComponentType<Both>);
  function LaterMenu(props: P) {
    const requested = useLaterPartsRequested();
    const [start] = useState<MenuStart>(() => ({ open: false, focus: false }));
    const [standIn] = useState(() => standInTrigger(start));
    const both = { ...props, start, standIn } as Both;
    return requested ? <Menu {...both} /> : <StandIn {...both} />;
  }
  return LaterMenu;
}
