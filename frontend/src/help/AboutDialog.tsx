// Product name, the running version from the shell's application plug-in, and a description.
import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { app } from '../shell';
import { Button } from '../ui/Button';
import { useFocusReturn } from '../ui/focusReturn';
import { setAboutOpen, useHelpState } from './helpState';

/** Shown until the shell has answered. */
export const FALLBACK_VERSION = '0.1.0';

export function AboutDialog() {
  const open = useHelpState((s) => s.aboutOpen);
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!open) return;
    let current = true;
    app.getVersion().then(
      (v) => current && setVersion(v),
      (error) => console.error('[About] version query failed:', error),
    );
    return () => {
      current = false;
    };
  }, [open]);
  const giveFocusBack = useFocusReturn(open);
  return (
    <Dialog.Root open={open} onOpenChange={setAboutOpen}>
      <Dialog.Portal>
        <Dialog.Overlay className="kv-dialog-overlay" />
        <Dialog.Content className="kv-dialog kv-about" data-testid="about-dialog" onCloseAutoFocus={giveFocusBack}>
          <Dialog.Title className="kv-visually-hidden">About Korvanel</Dialog.Title>
          <Dialog.Description className="kv-visually-hidden">Information about Korvanel construction takeoff software, including version number and contact information.</Dialog.Description>
          <h2 className="kv-dialog-title">Korvanel</h2>
          <p className="kv-dialog-description">Version {version ?? FALLBACK_VERSION}</p>
          <p>High-performance construction takeoff and estimation tool designed for speed and accuracy.</p>
          <div className="kv-dialog-footer">
            <Button onClick={() => setAboutOpen(false)}>Close</Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
