import { useEffect } from 'react';
import { findMarkup } from './lookup';
import { useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { ModalDialog } from '../ui/ModalDialog';

/** Confirms deleting an estimate item together with its sub-items. */
export function PendingDeleteDialog() {
  const id = useAppStore((s) => s.pendingDeleteMarkupId);
  const markup = useAppStore((s) => {
    if (!s.pendingDeleteMarkupId || !s.currentProject) return null;
    const at = findMarkup(s.currentProject.markups, s.currentPageId, s.pendingDeleteMarkupId);
    return at ? s.currentProject.markups[at.pageId][at.index] : null;
  });
  const setPending = useAppStore((s) => s.setPendingDeleteMarkupId);
  const confirm = useAppStore((s) => s.confirmDeleteMarkup);

  useEffect(() => {
    if (id !== null && markup === null) setPending(null);
  }, [id, markup, setPending]);

  if (!markup) return null;
  const subItems = Array.isArray(markup.properties.subItems) ? markup.properties.subItems.length : 0;
  const name = markup.properties.name || 'This item';
  return (
    <ModalDialog
      open
      onOpenChange={(open) => !open && setPending(null)}
      title="Delete Item with Sub-items?"
      description={`"${name}" has ${subItems} sub-item(s). Deleting it will remove all sub-items permanently.`}
      testId="pending-delete-dialog"
      footer={
        <>
          <Button onClick={() => setPending(null)}>Cancel</Button>
          <Button variant="destructive" onClick={confirm}>
            Delete All
          </Button>
        </>
      }
    />
  );
}
