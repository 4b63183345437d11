import type { ColumnOrderState, SortingState, VisibilityState } from '@tanstack/react-table';
import { useMemo, useRef, useState } from 'react';
import { TakeoffGrid } from '../app/laterViews';
import { takeoffRows, type TakeoffRowCacheEntry } from '../estimate/takeoffRows';
import type { MarkupData } from '../markups/types';
import { markupPageKey } from '../markups/types';
import { ScaleSelector } from '../scale/ScaleSelector';
import { useAppStore } from '../store/appStore';
import { TOOL_BUTTONS } from '../tools';
import { Icon } from '../ui/icons';
import { TAKEOFF_COLUMNS } from './takeoffColumns';
import { ColumnsMenu } from './ColumnsMenu';
import './takeoff.css';

const FIRST_VISIBILITY: VisibilityState = Object.fromEntries(TAKEOFF_COLUMNS.map((c) => [c.id, c.shownAtFirst]));
const FIRST_ORDER: ColumnOrderState = TAKEOFF_COLUMNS.map((c) => c.id);

/** The current page's markups with their quantities and prices, grouped, in the bottom panel. */
export function TakeoffTable({ height, collapsed, onToggleCollapse }: { height: number; collapsed: boolean; onToggleCollapse: () => void }) {
  const hasProject = useAppStore((s) => s.currentProject !== null);
  const pageId = useAppStore((s) => markupPageKey(s.currentPageId));
  const markups = useAppStore((s) => s.currentProject?.markups[pageId]);
  const pixelsPerFoot = useAppStore((s) => s.currentProject?.pageMetadata[pageId]?.scale?.pixelsPerFoot ?? 1);
  const activeTool = useAppStore((s) => s.activeTool);
  const rowCache = useRef(new WeakMap<MarkupData, TakeoffRowCacheEntry>());
  const rows = useMemo(() => takeoffRows(markups ?? [], pageId, pixelsPerFoot, rowCache.current), [markups, pageId, pixelsPerFoot]);
  const [sorting, setSorting] = useState<SortingState>([]);
  const [visibility, setVisibility] = useState<VisibilityState>(FIRST_VISIBILITY);
  const [order, setOrder] = useState<ColumnOrderState>(FIRST_ORDER);
  const toolName = TOOL_BUTTONS.find((b) => b.id === activeTool)?.label ?? activeTool;

  return (
    <div className="kv-takeoff" style={{ height }} data-testid="takeoff-table">
      <header className="kv-bottom-header">
        <div className="kv-bottom-actions">
          <span className="kv-panel-title">{rows.length} Markups</span>
          <ScaleSelector />
          <span className="kv-active-tool">
            <span className="kv-pulse-dot" />
            {toolName}
          </span>
        </div>
        <div className="kv-bottom-actions">
          <ColumnsMenu columns={TAKEOFF_COLUMNS} fixedId="actions" trigger={{ label: 'Columns', variant: 'ghost' }} heading="Toggle Columns" visibility={visibility} setVisibility={setVisibility} order={order} setOrder={setOrder} />
          <button type="button" className="kv-icon-button" aria-label={collapsed ? 'Expand Panel' : 'Collapse Panel'} onClick={onToggleCollapse}>
            <Icon name="chevronDown" style={{ transform: collapsed ? 'rotate(180deg)' : undefined }} />
          </button>
        </div>
      </header>
      {!collapsed && (
        <div className="kv-takeoff-body">
          {!hasProject ? (
            <p className="kv-takeoff-empty">No project loaded</p>
          ) : rows.length === 0 ? (
            <p className="kv-takeoff-empty">No markups on this page.</p>
          ) : (
            <TakeoffGrid rows={rows} sorting={sorting} setSorting={setSorting} visibility={visibility} order={order} />
          )}
        </div>
      )}
    </div>
  );
}
