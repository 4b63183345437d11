import { AutoCountPanel } from '../autocount/AutoCountPanel';
import { BatchRenameDialog } from '../rename/BatchRenameDialog';
import { useAppStore } from '../store/appStore';
import { PageView } from '../pageview/PageView';
import { WelcomeScreen } from '../welcome/WelcomeScreen';
import { BottomPanel } from './BottomPanel';
import { TemplatesView } from '../templates/TemplatesView';
import { EstimatesView } from '../estimates/EstimatesView';

/** The estimates or templates view, or the page area above the bottom panel. */
export function WorkArea() {
  const view = useAppStore((s) => s.sidebarView);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const welcome = useAppStore((s) => s.currentProject === null || s.showWelcomeModal);
  if (view === 'estimates') return <EstimatesView />;
  if (view === 'templates') return <TemplatesView />;
  return (
    <div className="kv-work-column">
      <div className="kv-page-area" data-testid="page-area">
        {hasProject && <PageView />}
        {welcome && <WelcomeScreen />}
        {hasProject && <AutoCountPanel />}
        {hasProject && <BatchRenameDialog />}
      </div>
      <BottomPanel />
    </div>
  );
}
