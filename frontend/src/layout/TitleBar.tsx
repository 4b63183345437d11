// The frameless window's own title bar: a drag region and the window buttons.
import { useEffect, useRef, type MouseEvent } from 'react';
import { windows } from '../shell';
import { useAppStore } from '../store/appStore';
import { Icon } from '../ui/icons';
import { useWindowClose } from './CloseWindowDialog';
import { TOOL_BUTTONS } from '../tools';
import { useTopBarFit } from './topBarFit';
import { TopBarTools } from './TopBarTools';
import { TITLE_BAR_IDLE, titleBarDown, titleBarMove, titleBarUp, type TitleBarAction, type TitleBarStep } from './titleBarPress';

function windowOp(op: (w: windows.ShellWindow) => Promise<void>) {
  op(windows.currentWindow()).catch((e) => console.warn('[Window] operation failed:', e));
}

function runTitleBarAction(action: TitleBarAction): void {
  if (action === 'toggleMaximize') windowOp((w) => w.toggleMaximize());
  else if (action === 'startMove') windowOp((w) => w.startDragging());
}

export function TitleBar() {
  const projectName = useAppStore((s) => s.currentProject?.name);
  const { requestClose, dialog } = useWindowClose();
  const press = useRef(TITLE_BAR_IDLE);
  const bar = useRef<HTMLElement>(null);
  const groups = useRef<HTMLDivElement>(null);
  const fit = useTopBarFit(bar, groups, TOOL_BUTTONS.length);
  const take = (step: TitleBarStep) => {
    press.current = step.state;
    runTitleBarAction(step.action);
  };
  useEffect(() => {
    const onMove = (e: globalThis.MouseEvent) => take(titleBarMove(press.current, e.clientX, e.clientY, (e.buttons & 1) !== 0));
    const onUp = () => take(titleBarUp());
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    window.addEventListener('blur', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      window.removeEventListener('blur', onUp);
    };
  }, []);
  // Only a press on the drag region itself moves the window: React bubbles events from portals
  // (the scale menu, dialogs) through their owners, so the DOM must hold the target too.
  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !(e.target instanceof Node) || !e.currentTarget.contains(e.target)) return;
    take(titleBarDown(e.clientX, e.clientY, e.detail));
  };
  return (
    <header ref={bar} className={`kv-titlebar${fit.compact ? ' kv-titlebar-compact' : ''}`} data-testid="title-bar">
      <div className="kv-titlebar-drag" data-drag-region onMouseDown={onMouseDown}>
        <span className="kv-titlebar-name" title={projectName}>{projectName ?? 'Korvanel'}</span>
      </div>
      <TopBarTools ref={groups} fit={fit} />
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
