// The current page of the current project on the page canvas, with the markups drawn over it
// and the pointer and keys routed to the drawing tools.
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { toast } from '../ui/toast';
import { PageCanvas, sameWorldPoint, type PageCanvasHandle, type RedrawPass } from '../canvas';
import { eventTime } from '../ui/eventTime';
import { CompareInput } from '../compare/compareInput';
import { ComparePanel } from '../compare/ComparePanel';
import { useCompareOverlay } from '../compare/useCompareOverlay';
import { pageIdOf, parsePageId } from '../project/pageIds';
import { newUuid } from '../project/ids';
import { invoke } from '../shell';
import { appStore, markupDirtyTracker, useAppStore } from '../store/appStore';
import { createStoreToolHost } from '../store/toolHost';
import { useTheme } from '../theme/ThemeProvider';
import { setCanvasKeys } from '../hotkeys/useHotkeys';
import { PointerRouter, ToolController, type PointerInput } from '../tools';
import { CanvasContextMenu, type CanvasMenuState } from './CanvasContextMenu';
import { frameSearchHits, type HitQuad } from '../drawing/searchHighlights';
import { searchFocus } from '../search/searchFocus';
import { MarkupPainter, type PainterView } from './MarkupPainter';
import { createSelectWiring } from './selectWiring';
import { SnapCursor, updateSnapCursor, type CursorSource } from './SnapCursor';
import { needsRedrawPass } from './redrawScope';
import { pointerStillOver } from './pointerStillOver';
import { HeldShift } from './heldShift';
import { UserTurns } from './userTurns';
import { hoverInputsChanged } from './hoverInputs';

type Router = Pick<PointerRouter, 'down' | 'move' | 'rehover' | 'setShift' | 'up' | 'leave' | 'doubleClick' | 'key' | 'snapTarget' | 'cancelDrag'>;

/** The router of a read-only page: input reaches no tool (the canvas still pans and zooms). */
const READ_ONLY_ROUTER: Router = { down() {}, move: (input) => input.screen, rehover: () => null, setShift: () => false, up() {}, leave() {}, doubleClick() {}, key: () => false, snapTarget: () => null, cancelDrag: () => false };

/** `readOnly`: panning and zooming only, as in page viewer windows. */
export function PageView({ readOnly = false }: { readOnly?: boolean } = {}) {
  const canvas = useRef<PageCanvasHandle>(null);
  const surface = useRef<HTMLDivElement>(null);
  const { resolvedTheme } = useTheme();
  const dark = resolvedTheme === 'dark';
  const pageId = useAppStore((s) => s.currentPageId);
  const page = pageId === null ? null : parsePageId(pageId);
  const pdf = useAppStore((s) => (page ? (s.currentProject?.pdfs.find((p) => p.id === page.documentId) ?? null) : null));
  // A PDF that failed to open is asked for all the same: its failed load says so, where waiting
  // for it would leave the canvas loading for ever.
  const ready = useAppStore((s) => (page ? ['open', 'failed'].includes(s.pdfOpenStates[page.documentId]) : false));
  const monochrome = useAppStore((s) => s.preferences.pdfMonochrome);
  const shownPage = useRef<string | null>(null);
  const darkRef = useRef(dark);
  darkRef.current = dark;
  /** Hits to bring into view once the page they are on is shown (its load fits the page first). */
  const pendingFrame = useRef<readonly HitQuad[] | null>(null);

  const wiring = useMemo(() => {
    const view = (): PainterView => {
      const s = appStore.getState();
      return { viewScale: canvas.current?.getView()?.scale ?? 1, pixelsPerFoot: s.getPageScale(s.currentPageId).pixelsPerFoot, dark: darkRef.current };
    };
    const painter = new MarkupPainter(() => appStore.getState(), markupDirtyTracker);
    const host = createStoreToolHost(appStore, (preview) => {
      painter.showPreview(preview, view());
      canvas.current?.scheduleCullVisibleMarkups();
    }, newUuid);
    const tools = new ToolController(host);
    const select = createSelectWiring({
      viewScale: () => canvas.current?.getView()?.scale ?? 1,
      showPreview: (preview) => {
        painter.showEditPreview(preview, view());
        canvas.current?.scheduleCullVisibleMarkups();
      },
      setCursor: (cursor) => surface.current?.style.setProperty('cursor', cursor),
    });
    const compare = new CompareInput({
      state: () => appStore.getState().compare,
      record: (p) => appStore.getState().recordCompareAlignmentPoint(p),
      nudge: (d) => appStore.getState().nudgeCompare(d),
      setCursor: (cursor) => surface.current?.style.setProperty('cursor', cursor),
    });
    const toWorld = (p: { x: number; y: number }) => {
      const v = canvas.current?.getView() ?? { scale: 1, x: 0, y: 0 };
      return { x: (p.x - v.x) / v.scale, y: (p.y - v.y) / v.scale };
    };
    // The canvas pans by itself (middle button, Alt + left button): the router only steps aside.
    const router: Router = readOnly ? READ_ONLY_ROUTER : new PointerRouter(host, tools, { toWorld, scale: () => canvas.current?.getView()?.scale ?? 1 }, {
      pan: { start: () => {}, move: () => false, end: () => false },
      select: select.handlers,
      compare: { press: (world, input) => compare.press(world, input), move: (world) => compare.move(world), release: () => compare.release() },
    });
    const frameNow = (hits: readonly HitQuad[]) => {
      const el = surface.current;
      const framed = el && frameSearchHits(hits, { width: el.clientWidth, height: el.clientHeight });
      if (framed) canvas.current?.setView(framed);
    };
    const frameWhenShown = (hits: readonly HitQuad[]) => {
      const c = canvas.current;
      const pageShown = c && !c.isLoading() && shownPage.current === appStore.getState().currentPageId;
      pendingFrame.current = pageShown || hits.length === 0 ? null : hits;
      if (pageShown) frameNow(hits);
    };
    const cursorSource: CursorSource = {
      showsCrosshair: () => !readOnly && (appStore.getState().activeTool !== 'select' || appStore.getState().isCalibrating),
      toScreen: (p) => {
        const v = canvas.current?.getView() ?? { scale: 1, x: 0, y: 0 };
        return { x: p.x * v.scale + v.x, y: p.y * v.scale + v.y };
      },
      snapped: () => router.snapTarget() !== null,
      pointsInProgress: () => (appStore.getState().isCalibrating ? tools.calibrationPoints() : tools.pointsInProgress()),
      pixelsPerFoot: () => view().pixelsPerFoot,
      system: () => appStore.getState().preferences.measurementSystem,
      dark: () => darkRef.current,
    };
    return { painter, tools, router, view, select, compare, toWorld, cursorSource, cursor: null as SnapCursor | null, frameNow, frameWhenShown, turns: new UserTurns() };
  }, [readOnly]);

  const compareOverlay = useCompareOverlay({ viewScale: () => canvas.current?.getView()?.scale ?? 1, requestRender: () => canvas.current?.requestRender() });

  // End-to-end tests read and set the view to turn world points into pointer positions.
  useEffect(() => {
    Object.assign(globalThis, {
      __KORVANEL_PAGE_CANVAS__: {
        getView: () => canvas.current?.getView() ?? null,
        setView: (v: { scale: number; x: number; y: number }) => canvas.current?.setView(v),
        isLoading: () => canvas.current?.isLoading() ?? false,
        isCompareLoading: () => compareOverlay.loadingNow(),
        isPanCached: () => canvas.current?.isPanCached() ?? false,
        /** The page id of the page image last drawn. */
        shownPage: () => shownPage.current,
      },
    });
  }, []);

  // Tool, page, markup and selection changes: the tools catch up, the canvas redraws.
  useEffect(() => {
    const unsubscribe = appStore.subscribe((s, prev) => {
      if (s.activeTool !== prev.activeTool || s.currentPageId !== prev.currentPageId || s.isCuttingOut !== prev.isCuttingOut || s.isCalibrating !== prev.isCalibrating)
        wiring.tools.toolChanged();
      if (needsRedrawPass(s, prev)) canvas.current?.scheduleCullVisibleMarkups();
      if (s.searchHighlights !== prev.searchHighlights) {
        canvas.current?.scheduleCullVisibleMarkups();
        wiring.frameWhenShown(s.searchHighlights);
      }
      if (s.isAutoCountActive !== prev.isAutoCountActive || s.autoCountCandidates !== prev.autoCountCandidates) canvas.current?.requestRender();
      if (hoverInputsChanged(s, prev)) rehover();
    });
    const stopFocus = searchFocus.subscribe((hit) => wiring.frameWhenShown([hit]));
    return () => {
      unsubscribe();
      stopFocus();
      wiring.painter.destroy();
    };
  }, [wiring]);

  useEffect(() => {
    const cursor = new SnapCursor(surface.current!);
    wiring.cursor = cursor;
    return () => {
      cursor.destroy();
      wiring.cursor = null;
    };
  }, [wiring]);
  // Where the pointer last stood: a press, a release or a key changes the shape in progress (a
  // point added, the shape finished or dropped) without a move, and the badge must follow at once.
  const cursorAt = useRef<{ x: number; y: number } | null>(null);
  const moveCursor = (point: { x: number; y: number } | null) => {
    cursorAt.current = point;
    if (wiring.cursor) updateSnapCursor(wiring.cursor, surface.current!, wiring.cursorSource, point);
  };
  const refreshCursor = () => moveCursor(cursorAt.current);
  // Shift, the snap preference, the view, the tool or the page's markups changed under a pointer
  // that stands still: the hover is done again where it stands, once the change is through (a
  // store change made in the middle of a tool's step must not run into that step).
  const rehoverQueued = useRef(false);
  const rehover = () => {
    if (rehoverQueued.current) return;
    rehoverQueued.current = true;
    queueMicrotask(() => {
      rehoverQueued.current = false;
      moveCursor(wiring.router.rehover());
    });
  };
  useEffect(refreshCursor, [dark]);

  // The window's key dispatcher reaches the tools and the view through these while the page shows.
  useEffect(() => {
    if (readOnly) return;
    setCanvasKeys({
      key: (input) => {
        const taken = wiring.router.key(input);
        rehover();
        return taken;
      },
      fitToScreen: () => canvas.current?.fitToScreen(),
    });
    return () => setCanvasKeys(null);
  }, [wiring, readOnly]);

  // A compare drag ends on a release anywhere, when the window loses focus or drag mode ends;
  // Shift shows whether a press would grab the overlay, and snaps or stops snapping at once.
  useEffect(() => {
    if (readOnly) return;
    const c = wiring.compare;
    const shift = new HeldShift();
    const shiftIs = (held: boolean) => {
      c.setShift(held);
      if (wiring.router.setShift(held)) rehover();
    };
    const onKey = (e: KeyboardEvent) => shiftIs(shift.key(e));
    const onBlur = () => {
      c.release();
      shift.reset();
      shiftIs(false);
    };
    const end = () => c.release();
    const took = (e: Event) => wiring.turns.took(e as KeyboardEvent);
    const unsubscribe = appStore.subscribe((s, prev) => s.compare !== prev.compare && c.stateChanged());
    window.addEventListener('pointerdown', took, true);
    window.addEventListener('keydown', took, true);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    window.addEventListener('pointerup', end);
    window.addEventListener('blur', onBlur);
    return () => {
      unsubscribe();
      window.removeEventListener('pointerdown', took, true);
      window.removeEventListener('keydown', took, true);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKey);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('blur', onBlur);
    };
  }, [wiring, readOnly]);

  const [menu, setMenu] = useState<CanvasMenuState | null>(null);

  const onSurface = (e: ReactMouseEvent) => {
    const box = surface.current!.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  /** The event's point on the surface, where it stands under the current view. A press made before
   * a zoom that a busy page handled first lands on what the user saw. Null when what the user saw
   * then was no view of the current page: the page before a turn, or the new one not yet shown. */
  const surfacePoint = (e: ReactMouseEvent) => {
    const screen = onSurface(e);
    const now = canvas.current?.getView();
    if (!now) return screen;
    const pageId = appStore.getState().currentPageId;
    const then = canvas.current!.viewAt(eventTime(e), pageId !== null && parsePageId(pageId) ? pageId : null);
    return then && sameWorldPoint(screen, then, now);
  };
  // A move or a release with no view of the page behind it goes by the current view.
  const input = (e: ReactPointerEvent, screen = surfacePoint(e) ?? onSurface(e)): PointerInput => ({ screen, button: e.button, altKey: e.altKey, shiftKey: e.shiftKey, clicks: e.detail || 1 });
  /** A press dropped for want of a view of the page: its release goes with it. */
  const droppedPress = useRef(false);

  // The menu sits beside the surface: its portal's pointer events must not reach the canvas's handlers.
  return (
    <>
      <CanvasContextMenu menu={menu} onClose={() => setMenu(null)} />
      <div
        ref={surface}
        className="kv-page-surface"
        data-testid="page-surface"
        // The page holds the keyboard (its shortcuts act on it) after a click on it, or when a dialog
        // or field that had the keys goes away: never the document body, from where Tab starts over.
        tabIndex={-1}
        aria-label="Page"
        onPointerDown={(e) => {
          const screen = surfacePoint(e);
          droppedPress.current = screen === null;
          if (screen === null) return;
          if (e.button === 0 && !e.altKey) (e.target as Element).setPointerCapture?.(e.pointerId);
          wiring.router.down(input(e, screen));
          refreshCursor();
        }}
        onPointerMove={(e) => moveCursor(wiring.router.move(input(e)))}
        onPointerUp={(e) => {
          if (droppedPress.current) {
            droppedPress.current = false;
            return;
          }
          wiring.router.up(input(e));
          refreshCursor();
        }}
        onPointerLeave={(e) => {
          if (pointerStillOver(surface.current!, e)) return;
          wiring.router.leave();
          wiring.select.tool.leave();
          moveCursor(null);
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          if (readOnly) return;
          // A right-click in the middle of a drag ends the drag first: the menu then acts on the
          // markups as they are, not on where the drag had taken them.
          wiring.router.cancelDrag();
          const screen = surfacePoint(e);
          const heldButtons = e.buttons & ~2;
          setMenu(null);
          if (screen === null) return;
          void wiring.turns.unlessOvertaken(wiring.select.contextMenuAt(wiring.toWorld(screen), screen)).then((m) => setMenu(m && { ...m, heldButtons }));
        }}
        onDoubleClick={() => {
          wiring.router.doubleClick();
          refreshCursor();
        }}
      >
        <PageCanvas
          ref={canvas}
          style={{ position: 'absolute', inset: 0 }}
          background={dark ? '#1f1f1f' : '#e5e5e5'}
          documentId={pdf?.id ?? null}
          pageIndex={page?.pageIndex ?? 0}
          pageCount={pdf?.pageCount ?? 0}
          isPageDeleted={(i) => pdf?.deletedPageIndices?.includes(i) ?? false}
          documentReady={ready}
          invoke={invoke}
          theme={resolvedTheme}
          monochrome={monochrome}
          onError={(message) => toast.error(message)}
          onPageShown={(documentId, pageIndex) => {
            shownPage.current = pageIdOf(documentId, pageIndex);
            const hits = pendingFrame.current;
            if (hits && shownPage.current === appStore.getState().currentPageId) {
              pendingFrame.current = null;
              wiring.frameNow(hits);
            }
          }}
          onFrame={(frame) => {
            wiring.painter.drawAutoCount(frame);
            compareOverlay.onFrame(frame);
          }}
          onRedraw={(pass: RedrawPass) => wiring.painter.redraw(pass, { ...wiring.view(), viewScale: pass.view.scale })}
          onSceneChange={readOnly ? undefined : compareOverlay.onSceneChange}
          onViewChange={() => {
            compareOverlay.viewChanged();
            rehover();
          }}
          compareLoading={compareOverlay.isCompareLoading}
        />
        {!readOnly && <ComparePanel loading={compareOverlay.isCompareLoading} />}
      </div>
    </>
  );
}
