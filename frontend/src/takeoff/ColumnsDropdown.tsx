// The column menu itself (see ColumnsMenu): show or hide columns, and move the shown ones.
import * as Menu from '@radix-ui/react-dropdown-menu';
import type { MenuStart } from '../app/laterMenu';
import { MenuFrame } from '../ui/MenuFrame';
import { ColumnsButton, type ColumnsMenuProps } from './ColumnsMenu';
import { swapColumn } from './takeoffColumns';

/**
 * One arrow of the reorder rows: an item of the menu, so the arrow keys reach it as they reach the
 * show/hide items (a menu takes no Tab), and Enter or a click moves the column with the menu left open.
 */
function MoveItem({ label, move, disabled, onMove, children }: { label: string; move: string; disabled: boolean; onMove(): void; children: string }) {
  return (
    <Menu.Item asChild disabled={disabled} onSelect={(e) => { e.preventDefault(); onMove(); }}>
      <button type="button" className="kv-icon-button" aria-label={label} data-move={move} disabled={disabled}>
        {children}
      </button>
    </Menu.Item>
  );
}

export function ColumnsDropdown({ columns, fixedId, trigger, heading, visibility, setVisibility, order, setOrder, start }: ColumnsMenuProps & { start: MenuStart }) {
  const shown = order.filter((id) => id !== fixedId && visibility[id] !== false);
  const headerOf = (id: string) => columns.find((c) => c.id === id)!.header;
  const move = (id: string, direction: -1 | 1) => {
    const swapped = swapColumn(shown, shown.indexOf(id), direction);
    // Hidden columns and the fixed one keep their places; the shown ones take the new order.
    let next = 0;
    setOrder(order.map((col) => (shown.includes(col) ? swapped[next++] : col)));
    // The keyboard stays with the column moved: its arrow in its new row (the other arrow at an end).
    requestAnimationFrame(() => {
      const arrows = [direction, -direction].map((d) => document.querySelector<HTMLButtonElement>(`[data-move="${id}:${d}"]`));
      arrows.find((a) => a && !a.disabled)?.focus();
    });
  };
  return (
    <MenuFrame start={start} trigger={<ColumnsButton trigger={trigger} />} className="kv-menu" align="end" sideOffset={6}>
      {heading && <Menu.Label className="kv-menu-label">{heading}</Menu.Label>}
      {columns.filter((c) => c.hideable).map((c) => (
        <Menu.CheckboxItem
          key={c.id}
          className="kv-menu-item"
          checked={visibility[c.id] !== false}
          onSelect={(e) => e.preventDefault()}
          onCheckedChange={(on) => setVisibility({ ...visibility, [c.id]: on === true })}
        >
          <span className="kv-menu-tick">{visibility[c.id] !== false ? '✓' : ''}</span>
          {c.header}
        </Menu.CheckboxItem>
      ))}
      <Menu.Separator className="kv-menu-separator" />
      <Menu.Label className="kv-menu-label">Reorder Columns</Menu.Label>
      {shown.map((id, i) => (
        <div key={id} className="kv-reorder-row">
          <span>{headerOf(id)}</span>
          <MoveItem label={`Move ${headerOf(id)} left`} move={`${id}:-1`} disabled={i === 0} onMove={() => move(id, -1)}>
            ←
          </MoveItem>
          <MoveItem label={`Move ${headerOf(id)} right`} move={`${id}:1`} disabled={i === shown.length - 1} onMove={() => move(id, 1)}>
            →
          </MoveItem>
        </div>
      ))}
    </MenuFrame>
  );
}
