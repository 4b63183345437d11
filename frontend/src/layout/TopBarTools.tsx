// The top bar's centre and left groups: saving the project and the tool buttons.
import { toast } from '../ui/toast';
import { TopBarLeftButtons, TopBarSearch, TopBarToggles } from './TopBarButtons';
import { appStore, useAppStore } from '../store/appStore';
import { TOOL_BUTTONS, TOP_BAR_TEXTS } from '../tools';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';

/** Saves to the project's file (asking for one without it, or always with `as`); true once written. Failures are shown. */
export async function saveProject({ as = false } = {}): Promise<boolean> {
  const s = appStore.getState();
  try {
    const saved = s.projectFilePath && !as ? await s.saveProjectToFile() : await s.saveProjectAs();
    if (saved) toast.success(TOP_BAR_TEXTS.projectSaved);
    return saved;
  } catch (error) {
    console.error('Save failed', error);
    toast.error(TOP_BAR_TEXTS.saveFailed, { description: error instanceof Error ? error.message : String(error) });
    return false;
  }
}

export function ToolButtons({ className }: { className: string }) {
  const activeTool = useAppStore((s) => s.activeTool);
  const setActiveTool = useAppStore((s) => s.setActiveTool);
  return (
    <div className={className} role="toolbar" aria-label="Tools">
      {TOOL_BUTTONS.map(({ id, label }) => (
        <Tip key={id} label={label} side="bottom">
          <button type="button" aria-label={label} aria-pressed={activeTool === id} className="kv-tool-button" onClick={() => setActiveTool(id)}>
            <Icon name={id} />
          </button>
        </Tip>
      ))}
    </div>
  );
}

export function TopBarTools() {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const openProjectFile = useAppStore((s) => s.openProjectFile);
  const setShowNewProjectWizard = useAppStore((s) => s.setShowNewProjectWizard);
  return (
    <div className="kv-topbar-groups">
      <div className="kv-topbar-group">
        <button type="button" className="kv-button kv-button-ghost" onClick={() => setShowNewProjectWizard(true)}>
          New Project
        </button>
        <button type="button" className="kv-button kv-button-ghost" onClick={() => void openProjectFile()}>
          Open
        </button>
        <button type="button" className="kv-button kv-button-ghost" disabled={!hasProject} onClick={() => void saveProject()}>
          {TOP_BAR_TEXTS.saveProject}
        </button>
        <TopBarLeftButtons />
      </div>
      <ToolButtons className="kv-topbar-group kv-topbar-tools" />
      <TopBarToggles />
      <TopBarSearch />
    </div>
  );
}
