// A page that mounts the page canvas alone, for browser tests and benchmarks against the dev
// host. Tests drive it through `__KORVANEL_CANVAS_DEMO__`; Page Down and Page Up change page.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../../shell";
import { firstImageAsk } from "../canvasFit";
import { openPdf } from "../firstPageBox";
import { PageCanvas, type PageCanvasHandle } from "../PageCanvas";
import type { ResolvedTheme } from "../pageFilter";
import type { ViewTransform } from "../viewTransform";

interface DemoDoc {
  id: string;
  pageCount: number;
  page: number;
}

export interface CanvasDemoApi {
  /** open_file, then the canvas shows page 0; resolves with the page count. */
  open(path: string, id: string): Promise<number>;
  /** Shows page 0 of a document the native side already has open under `id`. */
  show(id: string, pageCount: number): void;
  goTo(page: number): void;
  /** Resolves when the page has been drawn, with the milliseconds since `since` (performance.now). */
  nextShown(since?: number): Promise<{ documentId: string; pageIndex: number; ms: number }>;
  nextPrefetch(): Promise<number[]>;
  setView(view: ViewTransform): void;
  getView(): ViewTransform | null;
  fit(): void;
  setTheme(theme: ResolvedTheme, monochrome: boolean): void;
  errors: string[];
}

type Waiter<T> = (value: T) => void;

export function CanvasDemo() {
  const canvas = useRef<PageCanvasHandle>(null);
  const [doc, setDoc] = useState<DemoDoc | null>(null);
  const [theme, setTheme] = useState<{ theme: ResolvedTheme; monochrome: boolean }>({ theme: "light", monochrome: false });
  const shownWaiters = useRef<Waiter<{ documentId: string; pageIndex: number }>[]>([]);
  const prefetchWaiters = useRef<Waiter<number[]>[]>([]);
  const errors = useRef<string[]>([]);

  useEffect(() => {
    const api: CanvasDemoApi = {
      async open(path, id) {
        const pageCount = await openPdf(invoke, id, path, firstImageAsk());
        setDoc({ id, pageCount, page: 0 });
        return pageCount;
      },
      show: (id, pageCount) => setDoc({ id, pageCount, page: 0 }),
      goTo: (page) => setDoc((d) => d && { ...d, page }),
      nextShown: (since = performance.now()) =>
        new Promise((resolve) => shownWaiters.current.push((s) => resolve({ ...s, ms: performance.now() - since }))),
      nextPrefetch: () => new Promise((resolve) => prefetchWaiters.current.push(resolve)),
      setView: (v) => canvas.current?.setView(v),
      getView: () => canvas.current?.getView() ?? null,
      fit: () => canvas.current?.fitToScreen(),
      setTheme: (t, monochrome) => setTheme({ theme: t, monochrome }),
      errors: errors.current,
    };
    (globalThis as { __KORVANEL_CANVAS_DEMO__?: CanvasDemoApi }).__KORVANEL_CANVAS_DEMO__ = api;
    const onKey = (e: KeyboardEvent) => {
      const step = e.key === "PageDown" ? 1 : e.key === "PageUp" ? -1 : 0;
      if (!step) return;
      e.preventDefault();
      setDoc((d) => d && { ...d, page: Math.min(d.pageCount - 1, Math.max(0, d.page + step)) });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <PageCanvas
      ref={canvas}
      style={{ width: "100vw", height: "100vh" }}
      documentId={doc?.id ?? null}
      pageIndex={doc?.page ?? 0}
      pageCount={doc?.pageCount ?? 0}
      invoke={invoke}
      theme={theme.theme}
      monochrome={theme.monochrome}
      onError={(m) => errors.current.push(m)}
      onPageShown={(documentId, pageIndex) => shownWaiters.current.splice(0).forEach((w) => w({ documentId, pageIndex }))}
      onPrefetched={(_id, pages) => prefetchWaiters.current.splice(0).forEach((w) => w(pages))}
    />
  );
}
