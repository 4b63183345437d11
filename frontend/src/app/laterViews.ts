// The parts of the window that load after the first frame (see laterParts), the page view first:
// it is the one a user most likely needs next; the sidebar's views other than the tools (the one
// shown at start) and the search field next; the main window's dialogs, all closed at start, last.
// Toasts raised before their code arrives wait for it (ui/toast) and show once it has.
import { loadToastCode } from '../ui/toast';
import { laterPart } from './laterParts';

export const PageView = laterPart(() => import('../pageview/PageView').then((m) => m.PageView));
export const AutoCountPanel = laterPart(() => import('../autocount/AutoCountPanel').then((m) => m.AutoCountPanel));
export const BatchRenameDialog = laterPart(() => import('../rename/BatchRenameDialog').then((m) => m.BatchRenameDialog));
export const EstimatesView = laterPart(() => import('../estimates/EstimatesView').then((m) => m.EstimatesView));
export const TemplatesView = laterPart(() => import('../templates/TemplatesView').then((m) => m.TemplatesView));
export const PropertiesPanel = laterPart(() => import('../properties/PropertiesPanel').then((m) => m.PropertiesPanel));
export const PagesView = laterPart(() => import('../sidebar/PagesView').then((m) => m.PagesView));
export const ProjectList = laterPart(() => import('../welcome/ProjectList').then((m) => m.ProjectList));
export const TemplatePicker = laterPart(() => import('../templates/TemplatePicker').then((m) => m.TemplatePicker));
export const SearchPanel = laterPart(() => import('../search/SearchPanel').then((m) => m.SearchPanel));
export const TakeoffGrid = laterPart(() => import('../takeoff/TakeoffGrid').then((m) => m.TakeoffGrid));
export const LayoutDialogs = laterPart(() => import('../layout/LayoutDialogs').then((m) => m.LayoutDialogs));
export const AddPagesDialog = laterPart(() => import('../project-ui/AddPagesDialog').then((m) => m.AddPagesDialog));
export const UpdateDialog = laterPart(() => import('../update/UpdateDialog').then((m) => m.UpdateDialog));
export const Toaster = laterPart(() => loadToastCode().then(() => import('sonner')).then((m) => m.Toaster));
