// The modal dialog's window (see ModalDialog): title, description, body and a row of buttons. Like
// a desktop program's modal dialog it stays open when the pointer goes down outside it: a stray
// click beside a half-filled form must not throw the typing away, nor take the focus from the
// field being typed into (the keys that follow would reach no field, or the window behind).
// Escape and the dialog's own buttons close it. Closed, it gives the keyboard back (see focusReturn).
import * as Dialog from '@radix-ui/react-dialog';
import type { MouseEvent, ReactNode } from 'react';
import { useFocusReturn } from './focusReturn';

const stayOpen = (event: Event) => event.preventDefault();
const keepFocus = (event: MouseEvent) => event.preventDefault();

export interface ModalDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description: ReactNode;
  children?: ReactNode;
  footer: ReactNode;
  testId?: string;
  /** Where the keyboard goes once the dialog has closed, when not back to what had it before. */
  sendFocusTo?: () => HTMLElement | null;
}

export function ModalDialogWindow({ open, onOpenChange, title, description, children, footer, testId, sendFocusTo }: ModalDialogProps) {
  const giveFocusBack = useFocusReturn(open, sendFocusTo);
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="kv-dialog-overlay" onMouseDown={keepFocus} />
        <Dialog.Content className="kv-dialog" data-testid={testId} onPointerDownOutside={stayOpen} onCloseAutoFocus={giveFocusBack}>
          <Dialog.Title className="kv-dialog-title">{title}</Dialog.Title>
          <Dialog.Description className="kv-dialog-description">{description}</Dialog.Description>
          {children}
          <div className="kv-dialog-footer">{footer}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
