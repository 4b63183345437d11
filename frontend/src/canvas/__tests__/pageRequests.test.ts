// What a chosen page asks of the native side, in order, and which page's view a press made
// around a turn was made on: the canvas host with its WebGL scene and input replaced by stand-ins.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { CanvasHost } from "../CanvasHost";
import type { CanvasInputs, InvokeFn } from "../canvasProps";
import { openPdf } from "../firstPageBox";
import type { PageBox } from "../pageBox";
import type { Size } from "../viewTransform";
import type { ImageResponse } from "../pageImageFetch";
import { bytesToBase64 } from "../../shell/base64";
import { rgbaBody } from "./fakeImages";

/** What the stand-in scene shows, for the fit; null: nothing. */
let content: Size | null = null;

const scene = {
  canvas: { style: {}, addEventListener() {}, removeEventListener() {} },
  screen: { width: 1280, height: 800 },
  layers: { main: { scale: { set() {} }, position: { set() {} } }, markups: {}, labels: {}, page: { visible: true } },
  markupCulling: {},
  drawsGrey: false,
  maxTextureSize: () => 4096,
  upload() {},
  hasContent: () => false,
  contentSize: (): Size | null => content,
  clearPage() {},
  showPage() {},
  showBacking() {},
  setFilterMatrix() {},
  resize() {},
  render() {},
  destroy() {},
};

vi.mock("../../shell", () => ({ schemeUrl: (route: string) => "http://h/korvanel" + route }));
vi.mock("../scene/viewInput", () => ({ attachViewInput: () => () => {} }));
vi.mock("../scene/greyPage", () => ({ makeGreyTexture: () => ({}) }));
vi.mock("../scene/panCache", () => ({
  PanCache: class {
    cached = false;
    invalidate() {}
    dispose() {}
    beforeFrame() {}
  },
}));
vi.mock("../scene/pixiScene", () => ({ PixiScene: { create: async () => scene }, makeRgbaTexture: () => ({}), destroyTexture() {} }));

const container = { clientWidth: 1280, clientHeight: 800, querySelectorAll: () => [], prepend() {} } as unknown as HTMLElement;
const letter: PageBox = [0, 0, 612, 792];

beforeEach(() => {
  vi.stubGlobal("window", { devicePixelRatio: 1, innerWidth: 1280, outerWidth: 1280 });
  vi.stubGlobal("matchMedia", () => ({ addEventListener() {}, removeEventListener() {} }));
  vi.stubGlobal("requestAnimationFrame", (cb: () => void) => setTimeout(cb, 0));
  vi.stubGlobal("cancelAnimationFrame", (h: ReturnType<typeof setTimeout>) => clearTimeout(h));
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  content = null;
});

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
};

/** A response carrying an RGBA body of the size the route's zoom gives the letter page. */
function letterImage(url: string): ImageResponse {
  const zoom = Number(new URL(url).searchParams.get("zoom"));
  const bytes = rgbaBody(Math.round(612 * zoom), Math.round(792 * zoom));
  return {
    ok: true,
    status: 200,
    headers: { get: (name) => (name.toLowerCase() === "content-type" ? "application/octet-stream" : null) },
    arrayBuffer: async () => bytes.buffer as ArrayBuffer,
  };
}

// The first image is fetched at once: a round trip before it would come before the first pixels;
// opened with the canvas on screen, it comes with the open's answer and is not asked for at all.
// The zoom-3 image is rendered on a worker first, so the window's thread only hands it over.
it.each([
  ["opened without the canvas", null, ["fetch /rgba/page/doc/0.png?zoom=0.91", "warm 0 at 3", "fetch /rgba/page/doc/0.png?zoom=3"]],
  ["opened for the canvas on screen", 0.91, ["warm 0 at 3", "fetch /rgba/page/doc/0.png?zoom=3"]],
  ["opened for a canvas of another size", 1.2, ["fetch /rgba/page/doc/0.png?zoom=0.91", "warm 0 at 3", "fetch /rgba/page/doc/0.png?zoom=3"]],
])("asks for the first image unless it came with the open (%s), then warms the zoom-3 image before fetching it", async (_, givenZoom, expected) => {
  const events: string[] = [];
  const shown: number[] = [];
  const given = givenZoom === null ? null : { zoom: givenZoom, type: "application/x-mupdf-rgba", body: bytesToBase64(rgbaBody(557, 721)) };
  const invoke = (async (command: string, args: Record<string, unknown>) => {
    if (command === "prefetch_pages") {
      const pages = args.pages as number[];
      events.push(`warm ${pages.join(",")} at ${args.zoom}`);
      return null;
    }
    return command === "open_file" ? { page_count: 1, first_page_box: letter, first_image: given } : letter;
  }) as InvokeFn;
  const id = "doc";
  await openPdf(invoke, id, "/plans/a.pdf", given && { width: 1280, height: 800, dpr: 1, accept: "application/x-mupdf-rgba" });
  const inputs: CanvasInputs = {
    documentId: null,
    pageIndex: 0,
    pageCount: 0,
    invoke,
    onPageShown: () => shown.push(events.length),
    fetcher: async (url) => {
      events.push(`fetch ${url.replace("http://h/korvanel", "")}`);
      return letterImage(url);
    },
  };
  const host = new CanvasHost(container, inputs);
  await settle();
  host.update({ ...inputs, documentId: id, pageCount: 1 });
  await settle();
  expect(events).toEqual(expected);
  // Shown before anything else is asked: after its own fetch, or first of all.
  expect(shown[0]).toBe(expected.length - 2);
  host.dispose();
});

// Page 0 fitted and then zoomed, page 1 turned to, its first image held back, then answered: a
// press made while page 1 loads was made on no view of it, and must not go by page 0's view.
it("answers the view a press was made on only for the page it showed, a turned-to page's from its fit on", async () => {
  content = { width: 612 * 3, height: 792 * 3 };
  let answerPageOne: () => void = () => {};
  let held = false;
  const inputs: CanvasInputs = {
    documentId: "turns",
    pageIndex: 0,
    pageCount: 2,
    invoke: (async (command: string) => (command === "prefetch_pages" ? null : letter)) as InvokeFn,
    fetcher: async (url) => {
      if (url.includes("/turns/1.png") && !held) {
        held = true;
        await new Promise<void>((r) => (answerPageOne = r));
      }
      return letterImage(url);
    },
  };
  const host = new CanvasHost(container, inputs);
  const beforeFirstFit = performance.now();
  await settle();
  const fitted = host.getView();
  const zoomed = { scale: 2, x: -300, y: -200 };
  host.setView(zoomed);
  const beforeTurn = performance.now();
  await settle();
  host.update({ ...inputs, pageIndex: 1 });
  await settle();
  const whileLoading = performance.now();
  await settle();
  answerPageOne();
  await settle();
  const afterFit = performance.now();
  expect(host.isLoading).toBe(false);
  const rows: [string, number, string, object | null][] = [
    ["before page 0 was first shown", beforeFirstFit, "turns:0", null],
    ["before the turn, on page 0", beforeTurn, "turns:0", zoomed],
    ["before the turn, taken for page 1", beforeTurn, "turns:1", null],
    ["while page 1 loads", whileLoading, "turns:1", null],
    ["while page 1 loads, taken for page 0", whileLoading, "turns:0", null],
    ["once page 1 is fitted", afterFit, "turns:1", fitted],
    ["once page 1 is fitted, taken for page 0", afterFit, "turns:0", null],
  ];
  expect(rows.map(([name, at, page]) => [name, host.viewAt(at, page)])).toEqual(rows.map(([name, , , view]) => [name, view]));
  // Its PDF opened again: page 1's view stands while it reloads.
  host.update({ ...inputs, pageIndex: 1, documentReady: false });
  host.update({ ...inputs, pageIndex: 1, documentReady: true });
  expect(host.viewAt(performance.now(), "turns:1")).toEqual(fitted);
  await settle();
  host.dispose();
});
