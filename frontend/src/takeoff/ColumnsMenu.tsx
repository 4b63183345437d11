// The column menu of the takeoff and estimate tables: show or hide columns, and move the shown ones.
// Its menu code loads after the first frame (ColumnsDropdown).
import type { ColumnOrderState, VisibilityState } from '@tanstack/react-table';
import type { ComponentProps } from 'react';
import { laterMenu } from '../app/laterMenu';
import { Icon } from '../ui/icons';

export interface MenuColumn {
  id: string;
  header: string;
  hideable: boolean;
}

export interface ColumnsMenuProps {
  columns: readonly MenuColumn[];
  /** The column that never moves (the row controls). */
  fixedId: string;
  trigger: { label: string; variant: 'ghost' | 'outline' };
  /** A label above the show/hide items. */
  heading?: string;
  visibility: VisibilityState;
  setVisibility(v: VisibilityState): void;
  order: ColumnOrderState;
  setOrder(o: ColumnOrderState): void;
}

/** The menu's button: its trigger, and its stand-in until the menu's code is here. */
export function ColumnsButton({ trigger, ...button }: { trigger: ColumnsMenuProps['trigger'] } & ComponentProps<'button'>) {
  return (
    <button type="button" className={`kv-button kv-button-${trigger.variant}`} {...button}>
      <Icon name="columns" size={14} /> {trigger.label}
    </button>
  );
}

export const ColumnsMenu = laterMenu<ColumnsMenuProps>(
  () => import('./ColumnsDropdown').then((m) => m.ColumnsDropdown),
  ({ trigger, standIn }) => <ColumnsButton trigger={trigger} {...standIn} />,
);
