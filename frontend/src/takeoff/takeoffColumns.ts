// The takeoff table's columns: their headers, widths and whether the user may hide them.
export interface TakeoffColumnSpec {
  id: 'color' | 'name' | 'type' | 'quantityDisplay' | 'formulaDisplay' | 'unitPrice' | 'totalCost' | 'actions';
  header: string;
  width: number;
  hideable: boolean;
  shownAtFirst: boolean;
}

export const TAKEOFF_COLUMNS: readonly TakeoffColumnSpec[] = [
  { id: 'color', header: 'Color', width: 50, hideable: true, shownAtFirst: true },
  { id: 'name', header: 'Name', width: 200, hideable: false, shownAtFirst: true },
  { id: 'type', header: 'Type', width: 80, hideable: true, shownAtFirst: false },
  { id: 'quantityDisplay', header: 'Value', width: 100, hideable: true, shownAtFirst: true },
  { id: 'formulaDisplay', header: 'Formula', width: 100, hideable: true, shownAtFirst: false },
  { id: 'unitPrice', header: 'Unit Price', width: 100, hideable: true, shownAtFirst: true },
  { id: 'totalCost', header: 'Total', width: 100, hideable: true, shownAtFirst: true },
  { id: 'actions', header: '', width: 80, hideable: false, shownAtFirst: true },
];

/** The order with the column at `index` swapped with its neighbour; unchanged at either end. */
export function swapColumn(order: readonly string[], index: number, direction: -1 | 1): string[] {
  const other = index + direction;
  if (index < 0 || other < 0 || index >= order.length || other >= order.length) return [...order];
  const next = [...order];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}

/** Rows bucketed by group, groups in the order their first row comes. */
export function groupRows<T extends { group: string }>(rows: readonly T[]): { group: string; rows: T[] }[] {
  const groups = new Map<string, T[]>();
  for (const row of rows) {
    let list = groups.get(row.group);
    if (!list) groups.set(row.group, (list = []));
    list.push(row);
  }
  return [...groups].map(([group, list]) => ({ group, rows: list }));
}
