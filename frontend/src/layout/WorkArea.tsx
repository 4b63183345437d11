import { AutoCountPanel, BatchRenameDialog, EstimatesView, PageView, TemplatesView } from '../app/laterViews';
import { useAppStore } from '../store/appStore';
import { WelcomeScreen } from '../welcome/WelcomeScreen';
import { BottomPanel } from './BottomPanel';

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
