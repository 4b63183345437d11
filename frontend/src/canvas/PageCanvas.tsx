// The page canvas as a React component: a container the WebGL scene lives in, with the
// overlay texts over it. Everything it shows comes from its props.
import { forwardRef, useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { CanvasHost } from "./CanvasHost";
import type { CanvasInputs } from "./canvasProps";
import type { SceneLayers } from "./scene/pixiScene";
import type { ViewTransform } from "./viewTransform";

export interface PageCanvasHandle {
  fitToScreen(): void;
  scheduleCullVisibleMarkups(): void;
  getView(): ViewTransform | null;
  /** The view of `page` shown when an input event happened (its timeStamp); null when none was. */
  viewAt(time: number, page: string | null): ViewTransform | null;
  setView(view: ViewTransform): void;
  isLoading(): boolean;
  isPanCached(): boolean;
  layers(): SceneLayers | null;
  requestRender(): void;
}

export interface PageCanvasProps extends CanvasInputs {
  /** The theme's canvas colour behind the page. */
  background?: string;
  style?: CSSProperties;
  /** The compare pages are loading. */
  compareLoading?: boolean;
}

const fill: CSSProperties = { position: "absolute", inset: 0 };
const centred: CSSProperties = {
  ...fill,
  display: "flex",
  flexDirection: "column",
  alignItems: "center",
  justifyContent: "center",
  pointerEvents: "none",
  fontFamily: "sans-serif",
  color: "#666",
};

export const PageCanvas = forwardRef<PageCanvasHandle, PageCanvasProps>(function PageCanvas(props, ref) {
  const container = useRef<HTMLDivElement>(null);
  const host = useRef<CanvasHost | null>(null);
  const [loading, setLoading] = useState(false);
  const inputs: CanvasInputs = {
    ...props,
    onLoadingChange: (l) => {
      setLoading(l);
      props.onLoadingChange?.(l);
    },
  };
  const latest = useRef(inputs);
  latest.current = inputs;

  useEffect(() => {
    const h = new CanvasHost(container.current!, latest.current);
    host.current = h;
    return () => {
      h.dispose();
      host.current = null;
    };
  }, []);

  // Right after the commit, not in a later task: a newly chosen page starts loading at once.
  useLayoutEffect(() => {
    host.current?.update(inputs);
  });

  useImperativeHandle(
    ref,
    () => ({
      fitToScreen: () => host.current?.fitToScreen(),
      scheduleCullVisibleMarkups: () => host.current?.scheduleCullVisibleMarkups(),
      getView: () => host.current?.getView() ?? null,
      viewAt: (time, page) => host.current?.viewAt(time, page) ?? null,
      setView: (v) => host.current?.setView(v),
      isLoading: () => host.current?.isLoading ?? false,
      isPanCached: () => host.current?.isPanCached ?? false,
      layers: () => host.current?.layers ?? null,
      requestRender: () => host.current?.requestRender(),
    }),
    [],
  );

  return (
    <div
      ref={container}
      data-testid="page-canvas"
      data-loading={loading ? "1" : "0"}
      style={{ position: "relative", overflow: "hidden", background: props.background ?? "#e5e5e5", ...props.style }}
    >
      {props.documentId === null && (
        <div style={centred}>
          <div style={{ fontSize: 18, fontWeight: 600 }}>No PDF Loaded</div>
          <div>Upload a PDF to start takeoff</div>
        </div>
      )}
      {(loading || props.compareLoading) && (
        <div style={centred} role="status">
          <svg width="28" height="28" viewBox="0 0 28 28" aria-hidden="true">
            <circle cx="14" cy="14" r="11" fill="none" stroke="currentColor" strokeWidth="3" strokeDasharray="52 18">
              <animateTransform attributeName="transform" type="rotate" from="0 14 14" to="360 14 14" dur="0.9s" repeatCount="indefinite" />
            </circle>
          </svg>
          <div>{loading ? "Loading..." : "Loading compare pages..."}</div>
        </div>
      )}
    </div>
  );
});
