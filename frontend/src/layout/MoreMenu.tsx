// The top bar's "More" menu where the bar is too narrow for its buttons: the same entries.
import * as Menu from '@radix-ui/react-dropdown-menu';
import type { MenuStart } from '../app/laterMenu';
import { MenuFrame } from '../ui/MenuFrame';
import { MoreButton, type BarEntry } from './TopBarButtons';

export function MoreMenu({ entries, start }: { entries: BarEntry[]; start: MenuStart }) {
  return (
    <MenuFrame start={start} trigger={<MoreButton />} className="kv-menu" align="end" sideOffset={4} data-testid="top-bar-more">
      {entries.map((e) => (
        <Menu.Item key={e.icon + e.label} className={`kv-menu-item${e.pressed ? ' kv-menu-item-current' : ''}`} disabled={e.disabled || !e.onClick} onSelect={e.onClick}>
          {e.label}
        </Menu.Item>
      ))}
    </MenuFrame>
  );
}
