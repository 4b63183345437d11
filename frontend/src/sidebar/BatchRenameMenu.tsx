// The pages header's batch rename menu: one entry for each PDF of the project.
import * as Menu from '@radix-ui/react-dropdown-menu';
import type { MenuStart } from '../app/laterMenu';
import { startBatchRename } from '../rename/startBatchRename';
import { appStore, useAppStore } from '../store/appStore';
import { MenuFrame } from '../ui/MenuFrame';
import { BatchRenameButton, focusPdf } from './SidebarPanel';

export function BatchRenameMenu({ start }: { start: MenuStart }) {
  const pdfs = useAppStore((s) => s.currentProject?.pdfs) ?? [];
  return (
    <MenuFrame start={start} trigger={<BatchRenameButton />} tip={{ label: 'Batch rename pages', side: 'bottom' }} className="kv-menu" sideOffset={4} align="start">
      {pdfs.length === 0 ? (
        <Menu.Item className="kv-menu-item" disabled>
          No PDFs available
        </Menu.Item>
      ) : (
        pdfs.map((pdf) => (
          <Menu.Item
            key={pdf.id}
            className="kv-menu-item"
            onSelect={() => {
              focusPdf(pdf.id);
              startBatchRename(appStore.getState, pdf.id);
            }}
          >
            {pdf.name}
          </Menu.Item>
        ))
      )}
    </MenuFrame>
  );
}
