import { useRef } from 'react';
import { toast } from '../ui/toast';
import { useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';

export function ScaleRequiredDialog() {
  const open = useAppStore((s) => s.showScaleRequiredWarning);
  const dismiss = useAppStore((s) => s.dismissScaleRequiredWarning);
  const highlight = useAppStore((s) => s.setHighlightScaleSelector);
  // "Set Scale" sends the keyboard on to the scale selector it points at.
  const toSelector = useRef(false);
  const setScale = () => {
    toSelector.current = true;
    dismiss();
    highlight(true);
    toast.info('Please select a scale from the dropdown or use custom calibration.');
  };
  return (
    <ModalDialog
      open={open}
      onOpenChange={(o) => !o && dismiss()}
      title="Page Scale Required"
      description="You need to set a scale for this page before using measurement tools. Select a preset scale or use custom calibration from the scale dropdown."
      testId="scale-required-dialog"
      sendFocusTo={() => {
        const chosen = toSelector.current;
        toSelector.current = false;
        return chosen ? document.querySelector<HTMLElement>('[data-testid="scale-selector"]') : null;
      }}
      footer={
        <>
          <Button onClick={dismiss}>Cancel</Button>
          <Button variant="primary" onClick={setScale}>
            Set Scale
          </Button>
        </>
      }
    />
  );
}
