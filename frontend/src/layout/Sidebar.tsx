import { useAppStore } from '../store/appStore';
import { EmptyPanel } from '../ui/EmptyPanel';
import { viewLabel } from './sidebarViews';
import { SidebarPanel } from '../sidebar/SidebarPanel';
import { useRefreshProjectsOnFirstShow, useSidebarAutoSwitch } from '../sidebar/useSidebarAutoSwitch';
import { ToolsView } from './ToolsView';
import { PagesView, ProjectList, PropertiesPanel, TemplatePicker } from '../app/laterViews';

/** The open sidebar view; views whose content comes later show their titled panel. */
export function Sidebar() {
  const view = useAppStore((s) => s.sidebarView);
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  useSidebarAutoSwitch();
  useRefreshProjectsOnFirstShow(view !== null && !collapsed);
  if (view === null || collapsed) return null;
  const content =
    view === 'tools' ? (
      <ToolsView />
    ) : view === 'pages' ? (
      <PagesView />
    ) : view === 'projects' ? (
      <ProjectList />
    ) : view === 'templates' ? (
      <TemplatePicker />
    ) : view === 'properties' ? (
      <PropertiesPanel />
    ) : (
      <EmptyPanel title={viewLabel(view)} />
    );
  return <SidebarPanel view={view}>{content}</SidebarPanel>;
}
