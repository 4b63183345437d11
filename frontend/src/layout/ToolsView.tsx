import { ToolButtons } from './TopBarTools';

export function ToolsView() {
  return (
    <section className="kv-panel" aria-label="Tools">
      <h2 className="kv-panel-title">Tools</h2>
      <ToolButtons className="kv-tool-grid" />
    </section>
  );
}
