import { useCallback, useEffect, useState, type PointerEvent as ReactPointerEvent } from 'react';

export const MIN_PANEL_HEIGHT = 100;
export const COLLAPSED_PANEL_HEIGHT = 44;
export const MAX_PANEL_SHARE = 0.6;

/** The height for a pointer at y: the space below it, between 100 px and 60 % of the window. */
export function panelHeightFor(pointerY: number, windowHeight: number): number {
  return Math.max(MIN_PANEL_HEIGHT, Math.min(windowHeight - pointerY, MAX_PANEL_SHARE * windowHeight));
}

export function useBottomPanelResize(initial = 250) {
  const [height, setHeight] = useState(initial);
  const [collapsed, setCollapsed] = useState(false);
  const [resizing, setResizing] = useState(false);

  useEffect(() => {
    if (!resizing) return;
    const move = (e: PointerEvent) => {
      setHeight(panelHeightFor(e.clientY, window.innerHeight));
      setCollapsed(false);
    };
    const up = () => setResizing(false);
    document.body.style.cursor = 'row-resize';
    document.body.style.userSelect = 'none';
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    return () => {
      document.body.style.cursor = '';
      document.body.style.userSelect = '';
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
  }, [resizing]);

  const startResize = useCallback((e: ReactPointerEvent) => {
    e.preventDefault();
    setResizing(true);
  }, []);

  return {
    shownHeight: collapsed ? COLLAPSED_PANEL_HEIGHT : height,
    collapsed,
    toggleCollapsed: () => setCollapsed((c) => !c),
    startResize,
  };
}
