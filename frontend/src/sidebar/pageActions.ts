// What the page list does with a page beyond choosing it: a window of its own, deletion texts.
import { toast } from '../ui/toast';
import { appStore } from '../store/appStore';
import { openPageViewer } from '../viewer/openPageViewer';
import type { ContextMenuItem } from '../ui/ContextMenu';

export async function openInNewWindow(pageId: string): Promise<void> {
  const project = appStore.getState().currentProject;
  if (!project) return;
  try {
    if (!(await openPageViewer(project, pageId))) toast.error('Failed to open new window');
  } catch (error) {
    console.error('Failed to open window', error);
    toast.error('Failed to open new window');
  }
}

/** The menu of a page row or card; it leaves the current page as it is. */
export function pageMenuItems(pageId: string): ContextMenuItem[] {
  return [{ label: 'Open in New Window', action: () => void openInNewWindow(pageId) }];
}

export const quoted = (name: string) => `"${name}"`;
