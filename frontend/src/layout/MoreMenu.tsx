// The top bar's "More" menu where the bar is too narrow for its buttons: the same entries, the
// tool buttons that left the bar first.
import * as Menu from '@radix-ui/react-dropdown-menu';
import type { MenuStart } from '../app/laterMenu';
import { MenuFrame } from '../ui/MenuFrame';
import { MoreButton, type BarEntry, type MoreEntries } from './TopBarButtons';

function Item({ entry, className }: { entry: BarEntry; className?: string }) {
  return (
    <Menu.Item
      className={`kv-menu-item${entry.pressed ? ' kv-menu-item-current' : ''}${className ? ` ${className}` : ''}`}
      disabled={entry.disabled || !entry.onClick}
      onSelect={entry.onClick}
    >
      {entry.label}
    </Menu.Item>
  );
}

export function MoreMenu({ entries, start }: { entries: MoreEntries; start: MenuStart }) {
  const { tools, narrowOnly } = entries;
  return (
    <MenuFrame start={start} trigger={<MoreButton toolsLeft={tools.length > 0} />} className="kv-menu" align="end" sideOffset={4} data-testid="top-bar-more">
      {tools.map((e) => (
        <Item key={e.icon + e.label} entry={e} />
      ))}
      {tools.length > 0 && <Menu.Separator className="kv-menu-separator kv-topbar-narrow-entry" />}
      {/* Where the bar is wide these stand in it, not here. */}
      {narrowOnly.map((e) => (
        <Item key={e.icon + e.label} entry={e} className="kv-topbar-narrow-entry" />
      ))}
    </MenuFrame>
  );
}
