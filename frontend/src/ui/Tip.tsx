import * as Tooltip from '@radix-ui/react-tooltip';
import type { ReactNode } from 'react';

/** The child with a tooltip beside it; the app mounts one Tooltip.Provider. */
export function Tip({ label, side = 'right', children }: { label: string; side?: 'right' | 'top' | 'bottom' | 'left'; children: ReactNode }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side={side} sideOffset={6} className="kv-tooltip">
          {label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
