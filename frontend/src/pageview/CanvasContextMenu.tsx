// The page canvas's right-click menu: insert a vertex into the edge under the pointer, or start a
// cut-out into the area under it.
import * as Menu from '@radix-ui/react-dropdown-menu';
import { useLayoutEffect, useRef, type PointerEvent } from 'react';
import { computeMeasurement } from '../geometry/measurement';
import { markupPageKey } from '../markups/types';
import { appStore } from '../store/appStore';
import type { ContextTarget } from '../tools/select/hitTest';

export interface CanvasMenuState {
  /** Where the menu opens, in the canvas element's pixels. */
  x: number;
  y: number;
  target: ContextTarget;
  /**
   * The buttons other than the right one held as the menu opened (those of a drag that the
   * right-click ended), as a `buttons` mask: their release over an item chooses nothing.
   */
  heldButtons?: number;
}

/** The `buttons` bit of a `button` number: left, middle, right. */
const BUTTON_BITS = [1, 4, 2];

function addPoint(target: Extract<ContextTarget, { type: 'add_point' }>): void {
  const s = appStore.getState();
  const markup = s.currentProject?.markups[markupPageKey(s.currentPageId)]?.find((m) => m.id === target.markupId);
  if (!markup) return;
  const paths = markup.paths.map((path, i) => (i === target.pathIndex ? [...path.slice(0, target.edgeIndex + 1), target.point, ...path.slice(target.edgeIndex + 1)] : path));
  s.updateMarkup(markup.id, { paths, properties: computeMeasurement(paths, markup.type, markup.properties) });
}

export function CanvasContextMenu({ menu, onClose }: { menu: CanvasMenuState | null; onClose: () => void }) {
  // An item takes a release over it as a choice (press, drag onto the item, release); the
  // release of a button held since before the menu opened is not one.
  const held = useRef(0);
  useLayoutEffect(() => void (held.current = menu?.heldButtons ?? 0), [menu]);
  if (!menu) return null;
  const { target } = menu;
  const canCut = target.type === 'area_context' || target.isArea;
  const onItemPointerUp = (e: PointerEvent) => {
    const bit = BUTTON_BITS[e.button] ?? 0;
    if (!(held.current & bit)) return;
    held.current &= ~bit;
    e.preventDefault();
  };
  return (
    <Menu.Root open onOpenChange={(open) => !open && onClose()} modal={false}>
      <Menu.Trigger asChild>
        <div aria-hidden style={{ position: 'absolute', left: menu.x, top: menu.y, width: 1, height: 1, pointerEvents: 'none' }} />
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content className="kv-menu" data-testid="canvas-context-menu" align="start" sideOffset={2} onContextMenu={(e) => e.preventDefault()} onPointerDownCapture={() => (held.current = 0)}>
          {target.type === 'add_point' && (
            <Menu.Item className="kv-menu-item" onPointerUp={onItemPointerUp} onSelect={() => addPoint(target)}>
              Add Point
            </Menu.Item>
          )}
          {canCut && (
            <Menu.Item className="kv-menu-item" onPointerUp={onItemPointerUp} onSelect={() => appStore.getState().startCutout(target.markupId)}>
              Cut Out Area
            </Menu.Item>
          )}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
