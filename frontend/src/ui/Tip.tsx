// A tooltip beside a button. A trigger costs one small component and no tooltip tree: the first
// screen has a few dozen of them, and the bubble is drawn only while it is open.
import { cloneElement, useEffect, useId, useLayoutEffect, useRef, useState, type FocusEvent, type MouseEvent, type PointerEvent, type ReactElement } from 'react';
import { createPortal } from 'react-dom';
import { placeTip, type TipSide } from './tipPlacement';
import { tipTimer, type TipOwner } from './tipTimer';

interface TriggerProps {
  onPointerMove?(e: PointerEvent<HTMLElement>): void;
  onPointerLeave?(e: PointerEvent<HTMLElement>): void;
  onPointerDown?(e: PointerEvent<HTMLElement>): void;
  onClick?(e: MouseEvent<HTMLElement>): void;
  onFocus?(e: FocusEvent<HTMLElement>): void;
  onBlur?(e: FocusEvent<HTMLElement>): void;
  'aria-describedby'?: string;
}

const after =
  <E,>(theirs: ((e: E) => void) | undefined, ours: (e: E) => void) =>
  (e: E) => {
    theirs?.(e);
    ours(e);
  };

function TipBubble({ id, label, side, anchor, owner }: { id: string; label: string; side: TipSide; anchor: HTMLElement; owner: TipOwner }) {
  const bubble = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const tip = bubble.current!;
    const r = anchor.getBoundingClientRect();
    const at = placeTip({ left: r.left, top: r.top, width: r.width, height: r.height }, { width: tip.offsetWidth, height: tip.offsetHeight }, side, { width: window.innerWidth, height: window.innerHeight });
    tip.style.left = `${at.left}px`;
    tip.style.top = `${at.top}px`;
    tip.dataset.side = at.side;
  }, [anchor, side, label]);
  // Escape, or scrolling what holds the trigger, puts the tip away.
  useEffect(() => {
    const close = () => tipTimer.leave(owner);
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && close();
    const onScroll = (e: Event) => e.target instanceof Node && e.target.contains(anchor) && close();
    document.addEventListener('keydown', onKey);
    window.addEventListener('scroll', onScroll, { capture: true, passive: true });
    return () => {
      document.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', onScroll, { capture: true });
    };
  }, [anchor, owner]);
  return createPortal(
    <div ref={bubble} id={id} role="tooltip" className="kv-tooltip">
      {label}
    </div>,
    document.body,
  );
}

/** The child (one element that takes pointer and focus handlers) with `label` beside it on `side`. */
export function Tip({ label, side = 'right', children }: { label: string; side?: TipSide; children: ReactElement<TriggerProps> }) {
  const id = useId();
  // The trigger's element, and whether the pointer is on it, was pressed on it, or put the tip away.
  const trigger = useRef({ element: null as HTMLElement | null, entered: false, pressed: false, dismissed: false });
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [owner] = useState<TipOwner>(() => ({ open: () => setAnchor(trigger.current.element), close: () => setAnchor(null) }));
  useEffect(() => () => tipTimer.leave(owner), [owner]);
  const t = trigger.current;
  const dismiss = () => {
    t.dismissed = true;
    tipTimer.leave(owner);
  };
  const props = children.props;
  return (
    <>
      {cloneElement(children, {
        onPointerMove: after(props.onPointerMove, (e) => {
          if (e.pointerType === 'touch' || t.entered || t.dismissed) return;
          t.entered = true;
          t.element = e.currentTarget;
          tipTimer.hover(owner);
        }),
        onPointerLeave: after(props.onPointerLeave, () => {
          t.entered = false;
          t.dismissed = false;
          tipTimer.leave(owner);
        }),
        onPointerDown: after(props.onPointerDown, () => {
          t.pressed = true;
          document.addEventListener('pointerup', () => (t.pressed = false), { once: true });
          dismiss();
        }),
        onClick: after(props.onClick, dismiss),
        onFocus: after(props.onFocus, (e) => {
          if (t.pressed) return;
          t.element = e.currentTarget;
          tipTimer.focus(owner);
        }),
        onBlur: after(props.onBlur, () => tipTimer.leave(owner)),
        'aria-describedby': anchor ? id : props['aria-describedby'],
      })}
      {anchor && <TipBubble id={id} label={label} side={side} anchor={anchor} owner={owner} />}
    </>
  );
}
