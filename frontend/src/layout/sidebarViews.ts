import type { SidebarView } from '../store/types';
import type { IconName } from '../ui/icons';

export const SIDEBAR_VIEWS: readonly { view: SidebarView; label: string; icon: IconName }[] = [
  { view: 'projects', label: 'Projects', icon: 'folder' },
  { view: 'pages', label: 'Pages', icon: 'pages' },
  { view: 'tools', label: 'Tools', icon: 'tools' },
  { view: 'properties', label: 'Properties', icon: 'sliders' },
  { view: 'templates', label: 'Templates', icon: 'template' },
  { view: 'estimates', label: 'Estimates', icon: 'estimate' },
];

export const viewLabel = (view: SidebarView) => SIDEBAR_VIEWS.find((v) => v.view === view)!.label;
