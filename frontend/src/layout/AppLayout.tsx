import { ExportDialog } from '../export/ExportDialog';
import { AboutDialog } from '../help/AboutDialog';
import { HelpGuide } from '../help/HelpGuide';
import { useHotkeys } from '../hotkeys/useHotkeys';
import { OrganizationDialog } from '../identity/OrganizationDialog';
import { PendingDeleteDialog } from '../markups/PendingDeleteDialog';
import { NoteDialog } from '../pageview/NoteDialog';
import { NewProjectDialog } from '../project-ui/NewProjectDialog';
import { CalibrationDialog } from '../scale/CalibrationDialog';
import { ScaleRequiredDialog } from '../scale/ScaleRequiredDialog';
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
  return (
    <div className="kv-frame" data-testid="app-layout">
      <IconRail />
      <Sidebar />
      <div className="kv-main-column">
        <TitleBar />
        <WorkArea />
      </div>
      <ScaleRequiredDialog />
      <CalibrationDialog />
      <NewProjectDialog />
      <NoteDialog />
      <PendingDeleteDialog />
      <ExportDialog />
      <OrganizationDialog />
      <BusyOverlays />
      <HelpGuide />
      <AboutDialog />
    </div>
  );
}
