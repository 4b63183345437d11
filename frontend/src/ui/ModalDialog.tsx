// A centred modal dialog with title, description, body and a row of buttons. Its code loads after
// the first frame: a dialog closed at start draws nothing until then, and one opened sooner shows
// as soon as its code is here.
import { laterPart, useLaterPartsRequested } from '../app/laterParts';
import type { ModalDialogProps } from './ModalDialogWindow';

const ModalDialogWindow = laterPart(() => import('./ModalDialogWindow').then((m) => m.ModalDialogWindow));

export function ModalDialog(props: ModalDialogProps) {
  const requested = useLaterPartsRequested();
  return props.open || requested ? <ModalDialogWindow {...props} /> : null;
}
