import { Toaster } from 'sonner';
import { AppLayout } from '../layout/AppLayout';
import { UsageTelemetry } from '../telemetry/UsageTelemetry';
import { useTheme } from '../theme/ThemeProvider';
import { EmptyPanel } from '../ui/EmptyPanel';
import { UpdateDialog } from '../update/UpdateDialog';
import { useUpdateFlow } from '../update/useUpdateFlow';
import { useBlockedKeys } from './useBlockedKeys';
import { usePdfFileChanged } from './usePdfFileChanged';

export function isViewerMode(search: string): boolean {
  return new URLSearchParams(search).get('mode') === 'viewer';
}

/** The main layout, or the page viewer in a viewer window; toasts and the page-wide blocks in both, the update flow in the main window. */
export function AppRoot() {
  const { resolvedTheme } = useTheme();
  useBlockedKeys();
  usePdfFileChanged();
  const updateFlow = useUpdateFlow();
  return (
    <>
      <UsageTelemetry />
      {isViewerMode(window.location.search) ? <EmptyPanel title="Page Viewer" className="kv-viewer" /> : <AppLayout />}
      <Toaster theme={resolvedTheme} position="bottom-right" />
      {updateFlow && <UpdateDialog flow={updateFlow} />}
    </>
  );
}
