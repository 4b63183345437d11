// The takeoff table's grid of rows: sorting, the shown columns in their order, groups that fold,
// and each row's actions. It loads after the first frame: the window opens with no project.
import type { ColumnDef } from '@tanstack/react-table';
import { memo } from 'react';
import { formatMoney } from '../estimate/numberText';
import type { TakeoffRow } from '../estimate/takeoffRows';
import { useAppStore } from '../store/appStore';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';
import { pressable } from '../ui/pressable';
import { SortingHeaderRow, useSortedTable, type TableView } from './sortedTable';
import { groupRows, TAKEOFF_COLUMNS, type TakeoffColumnSpec } from './takeoffColumns';

const RECORDABLE = new Set(['segment', 'linear', 'area', 'count', 'draw']);

function RowActions({ row }: { row: TakeoffRow }) {
  const recording = useAppStore((s) => s.recordingMarkupId === row.id);
  const continueRecording = useAppStore((s) => s.continueRecording);
  const toggleVisibility = useAppStore((s) => s.toggleMarkupVisibility);
  const deleteMarkup = useAppStore((s) => s.deleteMarkup);
  if (!RECORDABLE.has(row.type)) return null;
  const stop = (fn: () => void) => (e: React.MouseEvent) => {
    e.stopPropagation();
    fn();
  };
  return (
    <div className="kv-takeoff-actions">
      <Tip label="Record to this item">
        <button type="button" aria-label="Record to this item" className={`kv-icon-button ${recording ? 'kv-recording' : ''}`} onClick={stop(() => continueRecording(row.id))}>
          <Icon name="record" size={14} />
        </button>
      </Tip>
      <button type="button" aria-label={row.isHidden ? 'Show markup' : 'Hide markup'} className="kv-icon-button" onClick={stop(() => toggleVisibility(row.id))}>
        <Icon name={row.isHidden ? 'eyeOff' : 'eye'} size={14} />
      </button>
      <button type="button" aria-label="Delete markup" className="kv-icon-button" onClick={stop(() => deleteMarkup(row.id))}>
        <Icon name="trash" size={14} />
      </button>
    </div>
  );
}

/** What the table sorts a column by. */
function columnOf(spec: TakeoffColumnSpec): ColumnDef<TakeoffRow> {
  const base = { id: spec.id, header: spec.header, size: spec.width };
  switch (spec.id) {
    case 'color':
      return { ...base, accessorFn: (r) => r.color };
    case 'name':
      return { ...base, accessorFn: (r) => r.name };
    case 'type':
      return { ...base, accessorFn: (r) => r.type };
    case 'quantityDisplay':
      return { ...base, accessorFn: (r) => r.formulaValue ?? r.quantityValue };
    case 'formulaDisplay':
      return { ...base, accessorFn: (r) => r.formulaValue ?? -Infinity };
    case 'unitPrice':
      return { ...base, accessorFn: (r) => r.unitPrice };
    case 'totalCost':
      return { ...base, accessorFn: (r) => r.totalCost };
    case 'actions':
      return { ...base, enableSorting: false };
  }
}

function cellContent(id: string, row: TakeoffRow) {
  switch (id) {
    case 'color':
      return <span className="kv-swatch" style={{ background: row.color }} />;
    case 'name':
      return <span className="kv-takeoff-name">{row.name}</span>;
    case 'type':
      return row.type;
    case 'quantityDisplay':
      return row.quantityDisplay;
    case 'formulaDisplay':
      return row.formulaDisplay;
    case 'unitPrice':
      return row.unitPrice === 0 ? '-' : `$${row.unitPrice.toFixed(2)}`;
    case 'totalCost':
      return row.totalCost === 0 ? '-' : formatMoney(row.totalCost);
    case 'actions':
      return <RowActions row={row} />;
  }
  return null;
}

/** One markup's row; drawn again only when its markup, its selection or the columns change. */
const DataRow = memo(function DataRow({ row, columns, selected }: { row: TakeoffRow; columns: string; selected: boolean }) {
  const select = useAppStore((s) => s.setSelectedMarkupIds);
  return (
    <tr className={`kv-takeoff-row ${selected ? 'kv-selected' : ''} ${row.isHidden ? 'kv-hidden-row' : ''}`} aria-selected={selected} {...pressable(() => select([row.id]))}>
      {columns.split(',').map((id) => (
        <td key={id} data-column={id}>
          {cellContent(id, row)}
        </td>
      ))}
    </tr>
  );
});

const COLUMNS = TAKEOFF_COLUMNS.map(columnOf);

export interface TakeoffGridProps extends TableView {
  rows: TakeoffRow[];
}

export function TakeoffGrid({ rows, ...view }: TakeoffGridProps) {
  const selected = useAppStore((s) => s.selectedMarkupIds);
  const expanded = useAppStore((s) => s.markupListGroupsExpanded);
  const setExpanded = useAppStore((s) => s.setMarkupListGroupsExpanded);
  const table = useSortedTable(rows, COLUMNS, view);
  const visibleColumns = table.getVisibleLeafColumns();
  const columnIds = visibleColumns.map((c) => c.id).join(',');
  const groups = groupRows(table.getRowModel().rows.map((r) => ({ group: r.original.group, row: r })));
  return (
    <table className="kv-takeoff-grid">
      <thead>
        <SortingHeaderRow table={table} />
      </thead>
      <tbody>
        {groups.map(({ group, rows: members }) => {
          const open = expanded[group] !== false;
          return [
            <tr key={`group:${group}`} className="kv-takeoff-group" aria-expanded={open} {...pressable(() => setExpanded({ ...expanded, [group]: !open }))}>
              <td colSpan={visibleColumns.length}>
                <span className="kv-takeoff-arrow">{open ? '▾' : '▸'}</span> {group} <span className="kv-takeoff-count">({members.length})</span>
              </td>
            </tr>,
            ...(open ? members.map(({ row }) => <DataRow key={row.id} row={row.original} columns={columnIds} selected={selected.includes(row.id)} />) : []),
          ];
        })}
      </tbody>
    </table>
  );
}
