import { ExportDialog } from '../export/ExportDialog';
import { AboutDialog } from '../help/AboutDialog';
import { HelpGuide } from '../help/HelpGuide';
import { OrganizationDialog } from '../identity/OrganizationDialog';
import { PendingDeleteDialog } from '../markups/PendingDeleteDialog';
import { NoteDialog } from '../pageview/NoteDialog';
import { NewProjectDialog } from '../project-ui/NewProjectDialog';
import { CalibrationDialog } from '../scale/CalibrationDialog';
import { ScaleRequiredDialog } from '../scale/ScaleRequiredDialog';

/** The main window's dialogs, all closed when the window opens; each opens from its store flag. */
export function LayoutDialogs() {
  return (
    <>
      <ScaleRequiredDialog />
      <CalibrationDialog />
      <NewProjectDialog />
      <NoteDialog />
      <PendingDeleteDialog />
      <ExportDialog />
      <OrganizationDialog />
      <HelpGuide />
      <AboutDialog />
    </>
  );
}
