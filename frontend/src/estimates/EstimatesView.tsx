// The estimates view: the project's priced items by group, their totals, the CSV and the wizard.
import type { ColumnDef, ColumnOrderState, SortingState, VisibilityState } from '@tanstack/react-table';
import { useEffect, useState } from 'react';
import { exportEstimateCsv } from '../estimate-output/estimateCsv';
import type { EstimateRow } from '../estimate/estimateRows';
import { formatLocaleNumber, formatMoney } from '../estimate/numberText';
import { useEstimateRows } from '../estimate/useEstimateRows';
import { proposedFileName } from '../project/proposedFileName';
import { dialog, fs } from '../shell';
import { appStore, useAppStore } from '../store/appStore';
import { ColumnsMenu } from '../takeoff/ColumnsMenu';
import { SortingHeaderRow, useSortedTable } from '../takeoff/sortedTable';
import { pressable } from '../ui/pressable';
import { groupRows } from '../takeoff/takeoffColumns';
import { Button } from '../ui/Button';
import { csvColumnIds, ESTIMATE_COLUMNS, estimateSums, summaryLine } from './estimateColumns';
import { EstimateWizard } from './EstimateWizard';
import '../takeoff/takeoff.css';
import './estimates.css';

function sortValue(id: string, r: EstimateRow): string | number {
  switch (id) {
    case 'color': return r.color;
    case 'name': return r.name;
    case 'type': return r.type;
    case 'quantityDisplay': return r.quantity;
    case 'unitPrice': return r.unitPrice;
    case 'wastePercent': return r.wastePercent;
    case 'markupPercent': return r.markupPercent;
    case 'grandTotal': return r.grandTotal;
    default: return r.group;
  }
}

const COLUMNS: ColumnDef<EstimateRow>[] = ESTIMATE_COLUMNS.map((c) =>
  c.id === 'expand' ? { id: c.id, header: c.header, size: c.width, enableSorting: false } : { id: c.id, header: c.header, size: c.width, accessorFn: (r) => sortValue(c.id, r) },
);
const FIRST_VISIBILITY: VisibilityState = Object.fromEntries(ESTIMATE_COLUMNS.map((c) => [c.id, c.shownAtFirst]));
const FIRST_ORDER: ColumnOrderState = ESTIMATE_COLUMNS.map((c) => c.id);
const percent = (n: number) => (n === 0 ? '-' : `${n}%`);
const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

function QuantityText({ text }: { text: string }) {
  const m = /^(\S+)(.*)$/.exec(text);
  return m ? <span><strong>{m[1]}</strong>{m[2]}</span> : <span>{text}</span>;
}

function cell(id: string, r: EstimateRow, open: boolean, toggle: () => void) {
  switch (id) {
    case 'expand':
      return r.hasSubItems ? (
        <button type="button" className="kv-icon-button" aria-label={open ? 'Hide sub-items' : 'Show sub-items'} onClick={(e) => { e.stopPropagation(); toggle(); }}>
          {open ? '▾' : '▸'}
        </button>
      ) : null;
    case 'color': return <span className="kv-swatch" style={{ background: r.color }} />;
    case 'name': return r.name;
    case 'type': return capitalised(r.type);
    case 'quantityDisplay': return <QuantityText text={r.quantityDisplay} />;
    case 'unitPrice': return r.unitPrice === 0 ? '-' : `$${r.unitPrice.toFixed(2)}`;
    case 'wastePercent': return percent(r.wastePercent);
    case 'markupPercent': return percent(r.markupPercent);
    case 'grandTotal': return formatMoney(r.grandTotal);
    case 'group': return r.group;
  }
  return null;
}

function subCell(id: string, s: EstimateRow['subItems'][number]) {
  switch (id) {
    case 'name': return <><span className="kv-sub-badge">Sub</span>{s.name}</>;
    case 'quantityDisplay': return `${formatLocaleNumber(s.quantity)} ${s.unit}`.trim();
    case 'unitPrice': return s.unitPrice === 0 ? '-' : `$${s.unitPrice.toFixed(2)}`;
    case 'grandTotal': return `$${s.total.toFixed(2)}`;
  }
  return null;
}

function downloadInPage(content: string, type: string, fileName: string) {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export function EstimatesView() {
  const project = useAppStore((s) => s.currentProject);
  const rows = useEstimateRows();
  const expanded = useAppStore((s) => s.estimateGroupsExpanded);
  const setExpanded = useAppStore((s) => s.setEstimateGroupsExpanded);
  const [sorting, setSorting] = useState<SortingState>([]);
  const [visibility, setVisibility] = useState<VisibilityState>(FIRST_VISIBILITY);
  const [order, setOrder] = useState<ColumnOrderState>(FIRST_ORDER);
  const [openRows, setOpenRows] = useState<Record<string, boolean>>({});
  const [wizardOpen, setWizardOpen] = useState(false);

  useEffect(() => {
    const s = appStore.getState();
    if (!s.sidebarCollapsed) s.toggleSidebar();
  }, []);

  const table = useSortedTable(rows, COLUMNS, { sorting, setSorting, visibility, order });

  if (!project)
    return (
      <section className="kv-estimates kv-work-view" data-testid="estimates-view">
        <div className="kv-estimates-empty">
          <h2>No Project Open</h2>
          <p>Open a project to view estimates.</p>
        </div>
      </section>
    );

  const visible = table.getVisibleLeafColumns().map((c) => c.id);
  const groups = groupRows(table.getRowModel().rows.map((r) => ({ group: r.original.group, row: r.original })));
  const sums = estimateSums(rows);

  const exportCsv = () => {
    exportEstimateCsv(rows, csvColumnIds(visible), proposedFileName(project.name, '_Estimates.csv'), {
      save: (options) => dialog.save(options),
      writeTextFile: (p, contents) => fs.writeTextFile(p, contents),
      download: downloadInPage,
      alert: (text) => window.alert(text),
    }).catch((error) => console.error('Export failed:', error));
  };
  const selectRow = (r: EstimateRow) => {
    const s = appStore.getState();
    if (s.sidebarCollapsed) s.toggleSidebar();
    s.setSidebarView('properties');
    s.setSelectedMarkupIds(r.markupIds.length > 0 ? r.markupIds : [r.id]);
  };

  return (
    <section className="kv-estimates kv-work-view" data-testid="estimates-view">
      <header className="kv-estimates-header">
        <div>
          <h2>Estimates Summary</h2>
          <p className="kv-estimates-summary" data-testid="estimates-summary">
            {summaryLine(project.name, rows.length, sums, formatMoney)}
          </p>
        </div>
        <div className="kv-estimates-actions">
          <Button variant="primary" onClick={() => setWizardOpen(true)}>Prepare Estimate/Quote</Button>
          <ColumnsMenu columns={ESTIMATE_COLUMNS} fixedId="expand" trigger={{ label: 'Toggle Columns', variant: 'outline' }} visibility={visibility} setVisibility={setVisibility} order={order} setOrder={setOrder} />
          <Button variant="outline" onClick={exportCsv}>Export to CSV</Button>
        </div>
      </header>
      <div className="kv-estimates-body">
        {rows.length === 0 ? (
          <p className="kv-estimates-empty">No estimates available.</p>
        ) : (
          <table className="kv-takeoff-grid" data-testid="estimates-table">
            <thead>
              <SortingHeaderRow table={table} />
            </thead>
            <tbody>
              {groups.map(({ group, rows: members }) => {
                const open = expanded[group] !== false;
                const total = members.reduce((sum, m) => sum + m.row.grandTotal, 0);
                return [
                  <tr key={`group:${group}`} className="kv-takeoff-group" data-testid="estimate-group" aria-expanded={open} {...pressable(() => setExpanded({ ...expanded, [group]: !open }))}>
                    {visible.map((id, i) => (
                      <td key={id}>
                        {i === 0 && <span className="kv-takeoff-arrow">{open ? '▾' : '▸'}</span>}
                        {id === 'name' && <>{group.toUpperCase()} <span className="kv-takeoff-count">({members.length})</span></>}
                        {id === 'grandTotal' && formatMoney(total)}
                      </td>
                    ))}
                  </tr>,
                  ...(open
                    ? members.flatMap(({ row }) => {
                        const rowOpen = openRows[row.id] === true;
                        const toggle = () => setOpenRows((o) => ({ ...o, [row.id]: !rowOpen }));
                        return [
                          <tr key={row.id} className="kv-takeoff-row" data-testid="estimate-row" {...pressable(() => selectRow(row))}>
                            {visible.map((id) => <td key={id}>{cell(id, row, rowOpen, toggle)}</td>)}
                          </tr>,
                          ...(rowOpen
                            ? row.subItems.map((s, i) => (
                                <tr key={`${row.id}:sub:${i}`} className="kv-sub-row">
                                  {visible.map((id) => <td key={id}>{subCell(id, s)}</td>)}
                                </tr>
                              ))
                            : []),
                        ];
                      })
                    : []),
                ];
              })}
            </tbody>
          </table>
        )}
      </div>
      <EstimateWizard open={wizardOpen} onClose={() => setWizardOpen(false)} rows={rows} />
    </section>
  );
}
