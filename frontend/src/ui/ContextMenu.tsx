// The small floating menu of the page list and the canvas, drawn above everything at a screen point.
import { useEffect, useRef, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import './contextMenu.css';

export interface ContextMenuItem {
  label: string;
  icon?: ReactNode;
  action(): void;
  disabled?: boolean;
}

/** Listeners that close the menu wait this long, so the click that opened it does not close it. */
const LISTEN_DELAY_MS = 10;

function ContextMenuView({ x, y, items, close }: { x: number; y: number; items: readonly ContextMenuItem[]; close(): void }) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (e: MouseEvent) => {
      if (!menu.current?.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    const timer = setTimeout(() => {
      document.addEventListener('mousedown', onPress);
      document.addEventListener('keydown', onKey);
    }, LISTEN_DELAY_MS);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [close]);
  return (
    <div ref={menu} className="kv-context-menu" role="menu" style={{ left: x, top: y }} data-testid="context-menu">
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className="kv-context-item"
          disabled={item.disabled}
          onClick={() => {
            if (item.disabled) return;
            item.action();
            close();
          }}
        >
          {item.icon}
          <span>{item.label}</span>
        </button>
      ))}
    </div>
  );
}

let open: { root: Root; host: HTMLElement; onClose: () => void } | null = null;

/** Closes the open menu, if any, and calls its close callback. */
export function closeContextMenu(): void {
  const current = open;
  if (!current) return;
  open = null;
  current.root.unmount();
  current.host.remove();
  current.onClose();
}

/** Opens the menu at the screen position, closing one already open. */
export function showContextMenu(position: { x: number; y: number }, items: readonly ContextMenuItem[], onClose: () => void = () => {}): void {
  closeContextMenu();
  const host = document.createElement('div');
  document.body.appendChild(host);
  const root = createRoot(host);
  open = { root, host, onClose };
  root.render(<ContextMenuView x={position.x} y={position.y} items={items} close={() => queueMicrotask(closeContextMenu)} />);
}
