// The current page of the current project on the page canvas, with the markups drawn over it
// and the pointer and keys routed to the drawing tools.
import { useEffect, useMemo, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { toast } from 'sonner';
import { PageCanvas, type PageCanvasHandle, type RedrawPass } from '../canvas';
import { adjacentPage } from '../project/pageOrder';
import { pageIdOf, parsePageId } from '../project/pageIds';
import { newUuid } from '../project/ids';
import { invoke } from '../shell';
import { appStore, markupDirtyTracker, useAppStore } from '../store/appStore';
import { createStoreToolHost } from '../store/toolHost';
import { useTheme } from '../theme/ThemeProvider';
import { PointerRouter, ToolController, toolForHotkey, type PointerInput } from '../tools';
import { MarkupPainter, type PainterView } from './MarkupPainter';
import { needsRedrawPass } from './redrawScope';

function typingInField(): boolean {
  const el = document.activeElement;
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || (el instanceof HTMLElement && el.isContentEditable);
}

type Router = Pick<PointerRouter, 'down' | 'move' | 'up' | 'leave' | 'doubleClick' | 'key'>;

/** The router of a read-only page: input reaches no tool (the canvas still pans and zooms). */
const READ_ONLY_ROUTER: Router = { down() {}, move: (input) => input.screen, up() {}, leave() {}, doubleClick() {}, key: () => false };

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
    const toWorld = (p: { x: number; y: number }) => {
      const v = canvas.current?.getView() ?? { scale: 1, x: 0, y: 0 };
      return { x: (p.x - v.x) / v.scale, y: (p.y - v.y) / v.scale };
    };
    // The canvas pans by itself (middle button, Alt + left button): the router only steps aside.
    const router: Router = readOnly ? READ_ONLY_ROUTER : new PointerRouter(host, tools, { toWorld, scale: () => canvas.current?.getView()?.scale ?? 1 }, {
      pan: { start: () => {}, move: () => false, end: () => false },
    });
    return { painter, tools, router, view };
  }, [readOnly]);

  // End-to-end tests read and set the view to turn world points into pointer positions.
  useEffect(() => {
    Object.assign(globalThis, {
      __KORVANEL_PAGE_CANVAS__: {
        getView: () => canvas.current?.getView() ?? null,
        setView: (v: { scale: number; x: number; y: number }) => canvas.current?.setView(v),
        isLoading: () => canvas.current?.isLoading() ?? false,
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
    });
    return () => {
      unsubscribe();
      wiring.painter.destroy();
    };
  }, [wiring]);

  // Keys: Page Up and Down move between pages; Enter, N, Escape and C go to the tools; tool keys pick tools.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (readOnly || typingInField() || e.altKey || document.querySelector('[role="dialog"]')) return;
      const s = appStore.getState();
      if (e.key === 'PageDown' || e.key === 'PageUp') {
        e.preventDefault();
        const next = s.currentProject && adjacentPage(s.currentProject, s.currentPageId, e.key === 'PageDown' ? 1 : -1);
        if (next && next !== s.currentPageId) s.setCurrentPageId(next);
        return;
      }
      if (!s.currentProject) return;
      if (wiring.router.key({ key: e.key, ctrlOrMeta: e.ctrlKey || e.metaKey })) {
        e.preventDefault();
        return;
      }
      const tool = e.ctrlKey || e.metaKey ? null : toolForHotkey(e.key);
      if (tool) s.setActiveTool(tool);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [wiring, readOnly]);

  const input = (e: ReactPointerEvent): PointerInput => {
    const box = surface.current!.getBoundingClientRect();
    return { screen: { x: e.clientX - box.left, y: e.clientY - box.top }, button: e.button, altKey: e.altKey, shiftKey: e.shiftKey };
  };

  return (
    <div
      ref={surface}
      className="kv-page-surface"
      data-testid="page-surface"
      onPointerDown={(e) => {
        if (e.button === 0 && !e.altKey) (e.target as Element).setPointerCapture?.(e.pointerId);
        wiring.router.down(input(e));
      }}
      onPointerMove={(e) => wiring.router.move(input(e))}
      onPointerUp={(e) => wiring.router.up(input(e))}
      onPointerLeave={() => wiring.router.leave()}
      onDoubleClick={() => wiring.router.doubleClick()}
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
        onPageShown={(documentId, pageIndex) => (shownPage.current = pageIdOf(documentId, pageIndex))}
        onRedraw={(pass: RedrawPass) => wiring.painter.redraw(pass, { ...wiring.view(), viewScale: pass.view.scale })}
      />
    </div>
  );
}
