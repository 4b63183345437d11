import { AppLayout } from '../layout/AppLayout';
import { UsageTelemetry } from '../telemetry/UsageTelemetry';
import { useTheme } from '../theme/ThemeProvider';
import { useUpdateFlow } from '../update/useUpdateFlow';
import { PageViewer } from '../viewer/PageViewer';
import { AfterFirstFrame, useLaterPartsAfterFirstFrame } from './laterParts';
import { Toaster, UpdateDialog } from './laterViews';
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
  useLaterPartsAfterFirstFrame();
  return (
    <>
      <UsageTelemetry />
      {isViewerMode(window.location.search) ? <PageViewer /> : <AppLayout />}
      <AfterFirstFrame>
        <Toaster theme={resolvedTheme} position="bottom-right" />
        {updateFlow && <UpdateDialog flow={updateFlow} />}
      </AfterFirstFrame>
    </>
  );
}
