import type { ToolName } from '../markups/toolDefaults';
import { useAppStore } from '../store/appStore';
import { Icon, type IconName } from '../ui/icons';
import { Tip } from '../ui/Tip';

const TOOL_BUTTONS: readonly { tool: ToolName; label: string }[] = [
  { tool: 'select', label: 'Select' },
  { tool: 'segment', label: 'Segment' },
  { tool: 'linear', label: 'Linear' },
  { tool: 'area', label: 'Area' },
  { tool: 'count', label: 'Count' },
  { tool: 'note', label: 'Note' },
  { tool: 'draw', label: 'Draw' },
  { tool: 'highlight', label: 'Highlight' },
];

export function ToolsView() {
  const activeTool = useAppStore((s) => s.activeTool);
  const setActiveTool = useAppStore((s) => s.setActiveTool);
  return (
    <section className="kv-panel" aria-label="Tools">
      <h2 className="kv-panel-title">Tools</h2>
      <div className="kv-tool-grid">
        {TOOL_BUTTONS.map(({ tool, label }) => (
          <Tip key={tool} label={label} side="bottom">
            <button type="button" aria-label={label} aria-pressed={activeTool === tool} className="kv-tool-button" onClick={() => setActiveTool(tool)}>
              <Icon name={tool as IconName} />
            </button>
          </Tip>
        ))}
      </div>
    </section>
  );
}
