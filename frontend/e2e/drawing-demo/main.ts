// A bare PixiJS stage with the canvas's layer order and the markup layer mounted on it; the
// browser test draws through `window.__drawingDemo` and reads pixels back.
import { Application, Container } from 'pixi.js';
import { MarkupLayer, measureLabelText } from '../../src/drawing/pixi';
import { buildToolDefaults } from '../../src/markups/toolDefaults';
import type { MarkupData } from '../../src/markups/types';

const WIDTH = 400;
const HEIGHT = 300;

async function start() {
  const app = new Application();
  await app.init({ width: WIDTH, height: HEIGHT, background: 0xffffff, antialias: false, autoStart: false, preference: 'webgl', preserveDrawingBuffer: true, resolution: 1 });
  document.getElementById('stage')!.appendChild(app.canvas);
  app.ticker.stop();
  const main = new Container();
  main.sortableChildren = true;
  const layer = (z: number) => {
    const c = new Container();
    c.zIndex = z;
    main.addChild(c);
    return c;
  };
  const markups = layer(10);
  const labels = layer(20);
  const drawing = layer(30);
  app.stage.addChild(main);
  const markupLayer = new MarkupLayer({ markups, labels, drawing, stage: app.stage });
  const view = { viewScale: 1, pixelsPerFoot: 54, system: 'imperial' as const, dark: false };

  // Renders once and reads a rectangle of the canvas back as RGBA bytes.
  const read = (x: number, y: number, w: number, h: number): Uint8ClampedArray => {
    app.render();
    const copy = document.createElement('canvas');
    copy.width = WIDTH;
    copy.height = HEIGHT;
    const ctx = copy.getContext('2d')!;
    ctx.drawImage(app.canvas, 0, 0);
    return ctx.getImageData(x, y, w, h).data;
  };
  const pixel = (x: number, y: number): number[] => Array.from(read(x, y, 1, 1).slice(0, 3));
  const darkPixelsIn = (x0: number, y0: number, x1: number, y1: number): number => {
    const data = read(x0, y0, x1 - x0, y1 - y0);
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) n++;
    return n;
  };

  (window as unknown as Record<string, unknown>).__drawingDemo = {
    draw(markup: MarkupData, selected = false, pageMarkups: MarkupData[] = []) {
      markupLayer.updateMarkup(markup, { selected, pointIndices: [], shapeIndices: [] }, view, pageMarkups);
    },
    retainOnly(ids: string[]) {
      markupLayer.retainOnly(new Set(ids));
    },
    inProgress(points: { x: number; y: number }[], tool: string) {
      markupLayer.renderCurrentDrawing(points, tool, buildToolDefaults('imperial'), view);
    },
    autoCount(candidates: never[]) {
      markupLayer.updateAutoCountOverlay(candidates, 'p', { scale: 1, x: 0, y: 0 }, { width: WIDTH, height: HEIGHT });
    },
    label(key: string) {
      const text = markupLayer.labelOf(key);
      return text ? { visible: text.visible, text: text.text } : null;
    },
    labelCount: () => labels.children.length,
    measure: (text: string, fontSize: number) => measureLabelText(text, fontSize, false).width,
    pixel,
    darkPixelsIn,
  };
  (window as unknown as Record<string, unknown>).__drawingDemoReady = true;
}

start().catch((e) => {
  (window as unknown as Record<string, unknown>).__drawingDemoError = String(e?.stack ?? e);
});
