// A dropdown menu's frame: its root, the trigger (with its tooltip, if any) and the content in a
// portal. It starts as its stand-in left it (app/laterMenu): open if pressed, its trigger focused.
import * as Menu from '@radix-ui/react-dropdown-menu';
import { cloneElement, type ReactElement, type ReactNode } from 'react';
import type { MenuStart } from '../app/laterMenu';
import { Tip } from './Tip';
import type { TipSide } from './tipPlacement';

interface MenuFrameProps extends Menu.DropdownMenuContentProps {
  start: MenuStart;
  /** The trigger button; it takes the focus at the start if its stand-in had it. */
  trigger: ReactElement<{ autoFocus?: boolean }>;
  tip?: { label: string; side?: TipSide };
  children: ReactNode;
}

export function MenuFrame({ start, trigger, tip, children, ...content }: MenuFrameProps) {
  const button = <Menu.Trigger asChild>{cloneElement(trigger, { autoFocus: start.focus })}</Menu.Trigger>;
  return (
    <Menu.Root defaultOpen={start.open}>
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
