export { PageCanvas } from "./PageCanvas";
export type { PageCanvasHandle, PageCanvasProps } from "./PageCanvas";
export type { CanvasInputs, InvokeFn, RedrawPass } from "./canvasProps";
export type { SceneLayers } from "./scene/pixiScene";
export type { ViewTransform, WorldRect } from "./viewTransform";
export type { PageBox } from "./pageBox";
export type { ResolvedTheme } from "./pageFilter";
export { sameWorldPoint } from "./viewsOverTime";
