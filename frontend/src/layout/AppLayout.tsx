import { AfterFirstFrame } from '../app/laterParts';
import { LayoutDialogs } from '../app/laterViews';
import { useOpenHelpGuideOnProjectOpen } from '../help/helpState';
import { useHotkeys } from '../hotkeys/useHotkeys';
import { BusyOverlays } from './BusyOverlays';
import { IconRail } from './IconRail';
import { Sidebar } from './Sidebar';
import { TitleBar } from './TitleBar';
import { useProjectOpenRequests } from './useProjectOpenRequests';
import { WorkArea } from './WorkArea';
import { useTemplateBackend } from '../templates/windowTemplateDeps';

/** The main window: rail and sidebar on the left, title bar and work area on the right. */
export function AppLayout() {
  useProjectOpenRequests();
  useHotkeys();
  useTemplateBackend();
  useOpenHelpGuideOnProjectOpen();
  return (
    <>
      <div className="kv-frame-shadow" />
      <div className="kv-frame" data-testid="app-layout">
        <IconRail />
        <Sidebar />
        <div className="kv-main-column">
          <TitleBar />
          <WorkArea />
        </div>
        <AfterFirstFrame>
          <LayoutDialogs />
        </AfterFirstFrame>
        <BusyOverlays />
      </div>
    </>
  );
}
