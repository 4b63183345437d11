import { TakeoffTable } from '../takeoff/TakeoffTable';
import { useBottomPanelResize } from './useBottomPanelResize';

/** The takeoff table's place under the page, resizable from its top edge. */
export function BottomPanel() {
  const { shownHeight, collapsed, toggleCollapsed, startResize } = useBottomPanelResize();
  return (
    <section className="kv-bottom-panel" style={{ height: shownHeight }} data-testid="bottom-panel" aria-label="Takeoff">
      <div className="kv-resize-strip" onPointerDown={startResize} />
      <TakeoffTable height={shownHeight} collapsed={collapsed} onToggleCollapse={toggleCollapsed} />
    </section>
  );
}
