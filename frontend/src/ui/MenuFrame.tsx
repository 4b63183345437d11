// A dropdown menu's frame: its root, the trigger (with its tooltip, if any) and the content in a
// portal. It starts as its stand-in left it (app/laterMenu): open if pressed, its trigger focused.
// The stand-in's state is read as the frame is committed, not as it renders: React may render it,
// yield to a press on the stand-in, and commit it afterwards.
import * as Menu from '@radix-ui/react-dropdown-menu';
import { useLayoutEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import type { MenuStart } from '../app/laterMenu';
import { Tip } from './Tip';
import type { TipSide } from './tipPlacement';

interface MenuFrameProps extends Menu.DropdownMenuContentProps {
  start: MenuStart;
  /** The trigger button; it takes the focus at the start if its stand-in had it. */
  trigger: ReactElement;
  tip?: { label: string; side?: TipSide };
  children: ReactNode;
}

export function MenuFrame({ start, trigger, tip, children, ...content }: MenuFrameProps) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (start.open) setOpen(true);
    else if (start.focus) triggerRef.current?.focus();
  }, [start]);
  const button = (
    <Menu.Trigger asChild ref={triggerRef}>
      {trigger}
    </Menu.Trigger>
  );
  return (
    <Menu.Root open={open} onOpenChange={setOpen}>
      {tip ? (
        <Tip label={tip.label} side={tip.side}>
          {button}
        </Tip>
      ) : (
        button
      )}
      <Menu.Portal>
        <Menu.Content {...content}>{children}</Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
