// The frameless window's own title bar: a drag region and the window buttons.
import type { MouseEvent } from 'react';
import { windows } from '../shell';
import { useAppStore } from '../store/appStore';
import { Icon } from '../ui/icons';
import { useWindowClose } from './CloseWindowDialog';
import { TopBarTools } from './TopBarTools';

function windowOp(op: (w: windows.ShellWindow) => Promise<void>) {
  op(windows.currentWindow()).catch((e) => console.warn('[Window] operation failed:', e));
}

export function TitleBar() {
  const projectName = useAppStore((s) => s.currentProject?.name);
  const { requestClose, dialog } = useWindowClose();
  // Only a press on the drag region itself moves the window: React bubbles events from portals
  // (the scale menu, dialogs) through their owners, so the DOM must hold the target too.
  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !(e.target instanceof Node) || !e.currentTarget.contains(e.target)) return;
    if (e.detail === 2) windowOp((w) => w.toggleMaximize());
    else windowOp((w) => w.startDragging());
  };
  return (
    <header className="kv-titlebar" data-testid="title-bar">
      <div className="kv-titlebar-drag" data-drag-region onMouseDown={onMouseDown}>
        <span className="kv-titlebar-name" title={projectName}>{projectName ?? 'Korvanel'}</span>
      </div>
      <TopBarTools />
      <div className="kv-window-buttons">
        <button type="button" aria-label="Minimize" onClick={() => windowOp((w) => w.minimize())}>
          <Icon name="minimize" size={14} />
        </button>
        <button type="button" aria-label="Maximize" onClick={() => windowOp((w) => w.toggleMaximize())}>
          <Icon name="maximize" size={12} />
        </button>
        <button type="button" aria-label="Close" className="kv-window-close" onClick={requestClose}>
          <Icon name="close" size={14} />
        </button>
      </div>
      {dialog}
    </header>
  );
}
