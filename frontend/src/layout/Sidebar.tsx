import { useAppStore } from '../store/appStore';
import { EmptyPanel } from '../ui/EmptyPanel';
import { viewLabel } from './sidebarViews';
import { ToolsView } from './ToolsView';

/** The open sidebar view; views whose content comes later show their titled panel. */
export function Sidebar() {
  const view = useAppStore((s) => s.sidebarView);
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  if (view === null || collapsed) return null;
  return <aside className="kv-sidebar" data-testid="sidebar">{view === 'tools' ? <ToolsView /> : <EmptyPanel title={viewLabel(view)} />}</aside>;
}
