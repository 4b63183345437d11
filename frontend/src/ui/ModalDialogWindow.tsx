// The modal dialog's window (see ModalDialog): title, description, body and a row of buttons. Like
// a desktop program's modal dialog it stays open when the pointer goes down outside it: a stray
// click beside a half-filled form must not throw the typing away, nor take the focus from the
// field being typed into (the keys that follow would reach no field, or the window behind).
// Escape and the dialog's own buttons close it.
import * as Dialog from '@radix-ui/react-dialog';
import type { MouseEvent, ReactNode } from 'react';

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
}

export function ModalDialogWindow({ open, onOpenChange, title, description, children, footer, testId }: ModalDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="kv-dialog-overlay" onMouseDown={keepFocus} />
        <Dialog.Content className="kv-dialog" data-testid={testId} onPointerDownOutside={stayOpen}>
          <Dialog.Title className="kv-dialog-title">{title}</Dialog.Title>
          <Dialog.Description className="kv-dialog-description">{description}</Dialog.Description>
          {children}
          <div className="kv-dialog-footer">{footer}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
