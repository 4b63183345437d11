// How much of the top bar stands in one row beside the project name and the window buttons. As
// the bar narrows, first the text buttons (New Project, Open, Save Project) turn into icons with
// their labels as tooltips and the window buttons narrow, then the tool buttons leave the bar from
// the end into the "More" menu, in their order. A wider bar starts again from the whole bar.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

export interface TopBarFit {
  /** Text buttons as icons, narrower window buttons. */
  compact: boolean;
  /** How many of the tool buttons, from the first, stand in the bar; the rest are in "More". */
  toolsShown: number;
}

/** Stage 0 is the whole bar; each later stage gives up one more thing. */
export function fitAt(stage: number, toolCount: number): TopBarFit {
  if (stage <= 0) return { compact: false, toolsShown: toolCount };
  return { compact: true, toolsShown: Math.max(0, toolCount - (stage - 1)) };
}

export const lastStage = (toolCount: number) => toolCount + 1;

export interface Box {
  top: number;
  right: number;
}

/**
 * Whether the bar's items (the open search field left out: it may take a row of its own) do not
 * stand in one row inside the bar's room: one below the first, or one past the right edge.
 */
export function overflows(room: { right: number }, items: readonly Box[]): boolean {
  if (items.length === 0) return false;
  const top = items[0].top;
  // Items of one row differ in height by a few pixels at most; a wrapped one is a whole row lower.
  return items.some((b) => b.top > top + 8 || b.right > room.right + 0.5);
}

function measure(groups: HTMLElement): boolean {
  const items = [...groups.children].filter((e) => !e.hasAttribute('data-topbar-search') && e.getBoundingClientRect().width > 0);
  return overflows(groups.getBoundingClientRect(), items.map((e) => e.getBoundingClientRect()));
}

/**
 * The fit of the bar whose groups `groups` holds, watched on the element `bar` (which sets the
 * room). Each step is taken before the frame is painted, so no wrapped bar is ever shown.
 */
export function useTopBarFit(bar: RefObject<HTMLElement | null>, groups: RefObject<HTMLElement | null>, toolCount: number): TopBarFit {
  const [stage, setStage] = useState(0);
  const [, setLooks] = useState(0);
  const width = useRef(0);
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el) return;
    // A wider bar may hold more: from the whole bar again. A narrower one is looked at from where it is.
    const look = (fromWhole: boolean) =>
      flushSync(() => {
        if (fromWhole) setStage(0);
        setLooks((n) => n + 1);
      });
    const observer = new ResizeObserver(() => {
      const now = el.getBoundingClientRect().width;
      look(now > width.current);
      width.current = now;
    });
    observer.observe(el);
    // Text widths change once the web fonts are in.
    const fontsIn = () => look(true);
    document.fonts?.addEventListener?.('loadingdone', fontsIn);
    return () => {
      observer.disconnect();
      document.fonts?.removeEventListener?.('loadingdone', fontsIn);
    };
  }, [bar]);
  useLayoutEffect(() => {
    const el = groups.current;
    if (el && stage < lastStage(toolCount) && measure(el)) setStage(stage + 1);
  });
  return fitAt(stage, toolCount);
}
