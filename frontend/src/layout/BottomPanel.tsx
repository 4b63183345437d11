import { Icon } from '../ui/icons';
import { PageQuantities } from './PageQuantities';
import { useBottomPanelResize } from './useBottomPanelResize';

/** The takeoff table's place under the page, resizable from its top edge. */
export function BottomPanel() {
  const { shownHeight, collapsed, toggleCollapsed, startResize } = useBottomPanelResize();
  return (
    <section className="kv-bottom-panel" style={{ height: shownHeight }} data-testid="bottom-panel" aria-label="Takeoff">
      <div className="kv-resize-strip" onPointerDown={startResize} />
      <header className="kv-bottom-header">
        <h2 className="kv-panel-title">Takeoff</h2>
        <div className="kv-bottom-actions">
          <button type="button" className="kv-icon-button" aria-label={collapsed ? 'Expand Panel' : 'Collapse Panel'} onClick={toggleCollapsed}>
            <Icon name="chevronDown" style={{ transform: collapsed ? 'rotate(180deg)' : undefined }} />
          </button>
        </div>
      </header>
      {!collapsed && <PageQuantities />}
    </section>
  );
}
