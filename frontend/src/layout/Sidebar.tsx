import { useAppStore } from '../store/appStore';
import { EmptyPanel } from '../ui/EmptyPanel';
import { viewLabel } from './sidebarViews';
import { PagesView } from '../project-ui/PagesView';
import { ToolsView } from './ToolsView';
import { TemplatePicker } from '../templates/TemplatePicker';
import { PropertiesPanel } from '../properties/PropertiesPanel';

/** The open sidebar view; views whose content comes later show their titled panel. */
export function Sidebar() {
  const view = useAppStore((s) => s.sidebarView);
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  if (view === null || collapsed) return null;
  const content =
    view === 'tools' ? (
      <ToolsView />
    ) : view === 'pages' ? (
      <PagesView />
    ) : view === 'templates' ? (
      <TemplatePicker />
    ) : view === 'properties' ? (
      <PropertiesPanel />
    ) : (
      <EmptyPanel title={viewLabel(view)} />
    );
  return <aside className="kv-sidebar" data-testid="sidebar">{content}</aside>;
}
