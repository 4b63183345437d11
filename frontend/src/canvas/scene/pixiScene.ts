// The WebGL scene of the page canvas: the application, its layers in their z order, and the
// page layer's content. Nothing here decides what to show; the canvas host does.
import "pixi.js/unsafe-eval";
import { Application, BufferImageSource, ColorMatrixFilter, Container, Graphics, Rectangle, Sprite, Texture } from "pixi.js";
import type { RgbaPixels } from "../rgbaBody";
import type { TilePlacement } from "../highResTile";
import type { Point, Size } from "../viewTransform";

export interface SceneLayers {
  stage: Container;
  /** The world: its scale and position are the view transform. */
  main: Container;
  page: Container;
  compare: Container;
  /** Its own render group: markup graphics change without re-batching the page. */
  markups: Container;
  labels: Container;
  hover: Container;
  drawing: Container;
  /** On the stage after the world, in screen coordinates. */
  cursor: Container;
}

/** A texture of 8-bit RGBA pixels that are not premultiplied. The caller owns it. Mipmaps
 * keep thin lines of a page drawn smaller than its pixels; a tile drawn at about its own size
 * goes without (they cost an upload's worth of work). */
export function makeRgbaTexture(image: RgbaPixels, mipmaps = true): Texture {
  const source = new BufferImageSource({
    resource: image.pixels,
    width: image.width,
    height: image.height,
    format: "rgba8unorm",
    alphaMode: "no-premultiply-alpha",
    autoGenerateMipmaps: mipmaps,
  });
  return new Texture({ source });
}

export function destroyTexture(texture: Texture): void {
  texture.destroy(true);
}

const DESTROY_ALL = { children: true, texture: true, textureSource: true } as const;

function layer(parent: Container, label: string, zIndex: number, isRenderGroup = false): Container {
  const c = new Container({ label, zIndex, isRenderGroup });
  parent.addChild(c);
  return c;
}

export class PixiScene {
  readonly layers: SceneLayers;
  private content: Container | null = null;
  private viewportTile: Sprite | null = null;
  private filter: ColorMatrixFilter | null = null;

  private constructor(readonly app: Application) {
    const stage = app.stage;
    const main = new Container({ label: "main", sortableChildren: true });
    stage.addChild(main);
    this.layers = {
      stage,
      main,
      page: layer(main, "page", 1),
      compare: layer(main, "compare", 2),
      markups: layer(main, "markups", 10, true),
      labels: layer(main, "labels", 20),
      hover: layer(main, "hover", 25),
      drawing: layer(main, "drawing", 30),
      cursor: new Container({ label: "cursor", visible: false }),
    };
    stage.addChild(this.layers.cursor);
    stage.eventMode = "static";
    stage.hitArea = new Rectangle(0, 0, app.screen.width, app.screen.height);
  }

  /** Starts an application of the container's size; the caller attaches its canvas. Rejects when
   * WebGL is unavailable. The default ticker never runs: the host renders on demand. */
  static async create(size: Size, resolution: number): Promise<PixiScene> {
    const app = new Application();
    await app.init({
      width: Math.max(1, size.width),
      height: Math.max(1, size.height),
      backgroundAlpha: 0,
      antialias: true,
      resolution,
      autoDensity: true,
      preference: "webgl",
      autoStart: false,
      sharedTicker: false,
    });
    app.ticker.stop();
    return new PixiScene(app);
  }

  get canvas(): HTMLCanvasElement {
    return this.app.canvas;
  }

  get screen(): Size {
    return { width: this.app.screen.width, height: this.app.screen.height };
  }

  /** The graphics card's largest texture side. */
  maxTextureSize(): number {
    const gl = (this.app.renderer as { gl?: WebGLRenderingContext }).gl;
    return gl?.getParameter(gl.MAX_TEXTURE_SIZE) ?? 4096;
  }

  resize(size: Size): void {
    this.app.renderer.resize(size.width, size.height);
    this.layers.stage.hitArea = new Rectangle(0, 0, size.width, size.height);
  }

  render(): void {
    this.app.render();
  }

  hasContent(): boolean {
    return this.content !== null;
  }

  /** Local bounds of the page layer's content, or null when it is empty. */
  contentSize(): Size | null {
    if (!this.content) return null;
    const b = this.layers.page.getLocalBounds();
    return { width: b.width, height: b.height };
  }

  /** Destroys the page layer's children with their textures. */
  clearPage(): void {
    for (const child of this.layers.page.removeChildren()) child.destroy(DESTROY_ALL);
    this.content = null;
    this.viewportTile = null;
  }

  showPage(texture: Texture): void {
    this.clearPage();
    this.content = new Sprite(texture);
    this.layers.page.addChild(this.content);
    this.applyFilter();
  }

  /** A white backing of the page's world size that tiles are added to. */
  beginTiles(size: Size): void {
    this.clearPage();
    const tiles = new Container({ label: "tiles" });
    tiles.addChild(new Graphics().rect(0, 0, size.width, size.height).fill(0xffffff));
    this.content = tiles;
    this.layers.page.addChild(tiles);
    this.applyFilter();
  }

  addTile(texture: Texture, at: Point): void {
    if (!this.content) return destroyTexture(texture);
    const sprite = new Sprite(texture);
    sprite.position.set(at.x, at.y);
    this.content.addChild(sprite);
  }

  /** The sharper tile of the visible area, on top of the page layer. */
  showViewportTile(texture: Texture, at: TilePlacement): Sprite {
    const sprite = new Sprite(texture);
    sprite.scale.set(at.scale);
    sprite.position.set(at.x, at.y);
    sprite.alpha = 1;
    this.layers.page.addChild(sprite);
    this.viewportTile = sprite;
    return sprite;
  }

  destroyViewportTile(sprite: Sprite): void {
    if (this.viewportTile === sprite) this.viewportTile = null;
    sprite.destroy(DESTROY_ALL);
  }

  /** A 4 x 5 colour matrix over the page layer, or none. */
  setFilterMatrix(matrix: number[] | null): void {
    if (!matrix) {
      this.filter?.destroy();
      this.filter = null;
    } else {
      this.filter ??= new ColorMatrixFilter();
      this.filter.matrix = matrix as ColorMatrixFilter["matrix"];
    }
    this.applyFilter();
  }

  private applyFilter(): void {
    this.layers.page.filters = this.filter ? [this.filter] : [];
  }

  destroy(): void {
    this.filter?.destroy();
    this.filter = null;
    this.app.destroy({ removeView: true }, DESTROY_ALL);
  }
}
