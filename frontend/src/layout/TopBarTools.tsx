// The top bar's centre and left groups: saving the project and the tool buttons, as many as the
// bar's fit lets stand in it (topBarFit).
import type { Ref } from 'react';
import { toast } from '../ui/toast';
import { TopBarLeftButtons, TopBarSearch, TopBarToggles, type BarEntry } from './TopBarButtons';
import { appStore, useAppStore } from '../store/appStore';
import { TOOL_BUTTONS, TOP_BAR_TEXTS } from '../tools';
import { Icon, type IconName } from '../ui/icons';
import { Tip } from '../ui/Tip';
import type { TopBarFit } from './topBarFit';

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

/** The tool buttons, the first `count` of them (all by default). */
export function ToolButtons({ className, count = TOOL_BUTTONS.length }: { className: string; count?: number }) {
  const activeTool = useAppStore((s) => s.activeTool);
  const setActiveTool = useAppStore((s) => s.setActiveTool);
  return (
    <div className={className} role="toolbar" aria-label="Tools">
      {TOOL_BUTTONS.slice(0, count).map(({ id, label }) => (
        <Tip key={id} label={label} side="bottom">
          <button type="button" aria-label={label} aria-pressed={activeTool === id} className="kv-tool-button" onClick={() => setActiveTool(id)}>
            <Icon name={id} />
          </button>
        </Tip>
      ))}
    </div>
  );
}

/** The tool buttons that left the bar, as entries of its "More" menu. */
function useToolEntries(from: number): BarEntry[] {
  const activeTool = useAppStore((s) => s.activeTool);
  const setActiveTool = useAppStore((s) => s.setActiveTool);
  return TOOL_BUTTONS.slice(from).map(({ id, label }) => ({ label, icon: id, pressed: activeTool === id, onClick: () => setActiveTool(id) }));
}

/** A text button of the bar; in a compact bar its icon, with the text as its name and tooltip. */
function TextButton({ label, icon, compact, disabled, onClick }: { label: string; icon: IconName; compact: boolean; disabled?: boolean; onClick: () => void }) {
  if (!compact)
    return (
      <button type="button" className="kv-button kv-button-ghost" disabled={disabled} onClick={onClick}>
        {label}
      </button>
    );
  return (
    <Tip label={label} side="bottom">
      <button type="button" aria-label={label} className="kv-tool-button" disabled={disabled} onClick={onClick}>
        <Icon name={icon} />
      </button>
    </Tip>
  );
}

export function TopBarTools({ fit, ref }: { fit: TopBarFit; ref?: Ref<HTMLDivElement> }) {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const openProjectFile = useAppStore((s) => s.openProjectFile);
  const setShowNewProjectWizard = useAppStore((s) => s.setShowNewProjectWizard);
  const overflowTools = useToolEntries(fit.toolsShown);
  return (
    <div className="kv-topbar-groups" ref={ref}>
      <div className="kv-topbar-group">
        <TextButton label="New Project" icon="plus" compact={fit.compact} onClick={() => setShowNewProjectWizard(true)} />
        <TextButton label="Open" icon="folder" compact={fit.compact} onClick={() => void openProjectFile()} />
        <TextButton label={TOP_BAR_TEXTS.saveProject} icon="save" compact={fit.compact} disabled={!hasProject} onClick={() => void saveProject()} />
        <TopBarLeftButtons />
      </div>
      {fit.toolsShown > 0 && <ToolButtons className="kv-topbar-group kv-topbar-tools" count={fit.toolsShown} />}
      <TopBarToggles overflow={overflowTools} />
      <TopBarSearch />
    </div>
  );
}
