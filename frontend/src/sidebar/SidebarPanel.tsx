// The panel between the icon rail and the canvas: a header with the view's label and buttons,
// the view itself, and a right edge that resizes it.
import { useEffect, useState, type ComponentProps, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { laterMenu } from '../app/laterMenu';
import { laterPart } from '../app/laterParts';
import { AddPagesDialog } from '../app/laterViews';
import { pageIdOf, parsePageId } from '../project/pageIds';
import { viewLabel } from '../layout/sidebarViews';
import { appStore, useAppStore } from '../store/appStore';
import type { SidebarView } from '../store/types';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';
import { draggedWidth, sidebarMinWidth } from './pageRows';
import { sidebarStore, useSidebarState } from './sidebarState';
import './sidebar.css';

/** Makes page 0 of the PDF current unless a page of it is, expands it, and brings the page into view. */
export function focusPdf(pdfId: string): void {
  const s = appStore.getState();
  const current = s.currentPageId ? parsePageId(s.currentPageId) : null;
  const pageId = current?.documentId === pdfId ? s.currentPageId! : pageIdOf(pdfId, 0);
  if (pageId !== s.currentPageId) s.setCurrentPageId(pageId);
  sidebarStore.getState().expand(pdfId);
  setTimeout(() => document.getElementById(`page-item-${pageId}`)?.scrollIntoView({ behavior: 'smooth', block: 'center' }), 150);
}

function HeaderButton({ label, onClick, pressed, children }: { label: string; onClick(): void; pressed?: boolean; children: ReactNode }) {
  return (
    <Tip label={label} side="bottom">
      <button type="button" className="kv-icon-button" aria-label={label} aria-pressed={pressed} onClick={onClick}>
        {children}
      </button>
    </Tip>
  );
}

/** The pages header's batch rename button: its menu's trigger, and its stand-in until the menu's code is here. */
export function BatchRenameButton(props: ComponentProps<'button'>) {
  return (
    <button type="button" className="kv-icon-button" aria-label="Batch rename pages" {...props}>
      ✎
    </button>
  );
}

const BatchRenameMenu = laterMenu<object>(
  () => import('./BatchRenameMenu').then((m) => m.BatchRenameMenu),
  ({ standIn }) => (
    <Tip label="Batch rename pages" side="bottom">
      <BatchRenameButton {...standIn} />
    </Tip>
  ),
);

function PagesHeaderButtons() {
  const mode = useAppStore((s) => s.preferences.pageViewMode);
  const setMode = useAppStore((s) => s.setPageViewMode);
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const [adding, setAdding] = useState(false);
  return (
    <>
      <BatchRenameMenu />
      <HeaderButton label="List view" pressed={mode === 'list'} onClick={() => setMode('list')}>
        ☰
      </HeaderButton>
      <HeaderButton label="Thumbnail view" pressed={mode === 'thumbnail'} onClick={() => setMode('thumbnail')}>
        ▦
      </HeaderButton>
      {hasProject && (
        <HeaderButton label="Add more pages" onClick={() => setAdding(true)}>
          +
        </HeaderButton>
      )}
      <AddPagesDialog open={adding} onClose={() => setAdding(false)} />
    </>
  );
}

// Until the slider's code is here the row keeps its room, so nothing below it moves when it arrives.
function SizeRowLikeness() {
  return (
    <div className="kv-size-row">
      <span>Size</span>
      <span className="kv-slider" />
    </div>
  );
}
const SizeRow = laterPart(() => import('./ThumbnailSizeRow').then((m) => m.ThumbnailSizeRow), SizeRowLikeness);

function startResize(e: ReactPointerEvent) {
  e.preventDefault();
  const body = document.body;
  const before = { cursor: body.style.cursor, select: body.style.userSelect };
  body.style.cursor = 'ew-resize';
  body.style.userSelect = 'none';
  const minimum = () => {
    const s = appStore.getState();
    return sidebarMinWidth(s.sidebarView, s.isPropertiesEditing);
  };
  const move = (ev: PointerEvent) => sidebarStore.getState().setWidth(draggedWidth(ev.clientX, minimum()));
  const end = () => {
    body.style.cursor = before.cursor;
    body.style.userSelect = before.select;
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', end);
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', end);
}

export function SidebarPanel({ view, children }: { view: SidebarView; children: ReactNode }) {
  const width = useSidebarState((s) => s.width);
  const minWidth = sidebarMinWidth(view, useAppStore((s) => s.isPropertiesEditing));
  // A variable or sub-item edit opened in a narrow panel widens it so its fields fit.
  useEffect(() => {
    if (width < minWidth) sidebarStore.getState().setWidth(minWidth);
  }, [width, minWidth]);
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const thumbnails = useAppStore((s) => s.preferences.pageViewMode === 'thumbnail');
  return (
    <aside className="kv-sidebar kv-sidebar-panel" data-testid="sidebar" style={{ width }}>
      <header className="kv-sidebar-header">
        <h2 className="kv-panel-title">{viewLabel(view)}</h2>
        <div className="kv-sidebar-header-buttons">
          {view === 'pages' && <PagesHeaderButtons />}
          <HeaderButton label="Close Sidebar" onClick={toggleSidebar}>
            <Icon name="collapse" size={16} />
          </HeaderButton>
        </div>
      </header>
      {view === 'pages' && thumbnails && <SizeRow />}
      <div className="kv-sidebar-content">{children}</div>
      <div className="kv-sidebar-resize" role="separator" aria-orientation="vertical" aria-label="Resize sidebar" onPointerDown={startResize} />
    </aside>
  );
}
