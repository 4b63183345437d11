// A table of rows with ids that sorts by a header's click, with the shown columns in their order:
// the takeoff grid and the estimates view share it.
import {
  flexRender,
  getCoreRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type ColumnOrderState,
  type OnChangeFn,
  type SortingState,
  type Table,
  type VisibilityState,
} from '@tanstack/react-table';
import { pressable } from '../ui/pressable';

export interface TableView {
  sorting: SortingState;
  setSorting: OnChangeFn<SortingState>;
  visibility: VisibilityState;
  order: ColumnOrderState;
}

export function useSortedTable<Row extends { id: string }>(data: Row[], columns: ColumnDef<Row, any>[], view: TableView): Table<Row> {
  return useReactTable({
    data,
    columns,
    state: { sorting: view.sorting, columnVisibility: view.visibility, columnOrder: view.order },
    onSortingChange: view.setSorting,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getRowId: (r) => r.id,
    // Every column sorts ascending at the first click, numbers too.
    sortDescFirst: false,
  });
}

/** The header row: a click on a sortable column's header sorts by it, an arrow shows the order. */
export function SortingHeaderRow<Row>({ table }: { table: Table<Row> }) {
  return (
    <tr>
      {table.getFlatHeaders().filter((h) => h.column.getIsVisible()).map((h) => {
        const sorted = h.column.getIsSorted();
        return (
          <th
            key={h.id}
            data-column={h.id}
            style={{ width: h.getSize() }}
            aria-sort={sorted === 'asc' ? 'ascending' : sorted === 'desc' ? 'descending' : undefined}
            {...(h.column.getCanSort() ? pressable(() => h.column.toggleSorting(undefined, false)) : {})}
          >
            {flexRender(h.column.columnDef.header, h.getContext())}
            {sorted === 'asc' ? ' ↑' : sorted === 'desc' ? ' ↓' : ''}
          </th>
        );
      })}
    </tr>
  );
}
