import { useAppStore } from '../store/appStore';
import type { SidebarView } from '../store/types';
import { KorvanelMark } from '../ui/brand';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';
import { laterMenu } from '../app/laterMenu';
import { SettingsButton } from './SettingsButton';
import { SIDEBAR_VIEWS } from './sidebarViews';

const SettingsMenu = laterMenu<object>(
  () => import('./SettingsMenu').then((m) => m.SettingsMenu),
  ({ standIn }) => (
    <Tip label="Settings">
      <SettingsButton {...standIn} />
    </Tip>
  ),
);

export function IconRail() {
  const sidebarView = useAppStore((s) => s.sidebarView);
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  const setSidebarView = useAppStore((s) => s.setSidebarView);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);

  const choose = (view: SidebarView) => {
    if (view === sidebarView) return setSidebarView(null);
    if (collapsed) toggleSidebar();
    setSidebarView(view);
  };

  return (
    <nav className="kv-rail" aria-label="Views">
      <KorvanelMark label="Korvanel" className="kv-rail-mark" size={32} />
      {SIDEBAR_VIEWS.map(({ view, label, icon }) => (
        <Tip key={view} label={label}>
          <button type="button" aria-label={label} aria-pressed={sidebarView === view} className="kv-rail-button" onClick={() => choose(view)}>
            <Icon name={icon} />
          </button>
        </Tip>
      ))}
      <div className="kv-rail-spacer" />
      <SettingsMenu />
      <Tip label={collapsed ? 'Expand Sidebar' : 'Collapse Sidebar'}>
        <button type="button" aria-label={collapsed ? 'Expand Sidebar' : 'Collapse Sidebar'} className="kv-rail-button" onClick={toggleSidebar}>
          <Icon name={collapsed ? 'expand' : 'collapse'} />
        </button>
      </Tip>
    </nav>
  );
}
