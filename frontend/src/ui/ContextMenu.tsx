// The small floating menu of the page list and the canvas, drawn above everything at a screen point.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import './contextMenu.css';

export interface ContextMenuItem {
  label: string;
  icon?: ReactNode;
  action(): void;
  disabled?: boolean;
}

/** The menu's top-left corner: at the point, moved left and up as far as it must to fit the window. */
export function fittedPosition(point: { x: number; y: number }, menu: { width: number; height: number }, viewport: { width: number; height: number }) {
  return { left: Math.max(0, Math.min(point.x, viewport.width - menu.width)), top: Math.max(0, Math.min(point.y, viewport.height - menu.height)) };
}

/** Listeners that close the menu wait this long, so the click that opened it does not close it. */
const LISTEN_DELAY_MS = 10;

function ContextMenuView({ x, y, items, close }: { x: number; y: number; items: readonly ContextMenuItem[]; close(): void }) {
  const menu = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ left: x, top: y });
  // A menu opened near the window's right or bottom edge moves in so that all of it shows.
  useLayoutEffect(() => {
    const box = menu.current?.getBoundingClientRect();
    if (box) setAt(fittedPosition({ x, y }, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight }));
  }, [x, y]);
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
    <div ref={menu} className="kv-context-menu" role="menu" style={at} data-testid="context-menu">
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
