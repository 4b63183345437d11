// The WebGL scene of the page canvas: the application, its layers in their z order, and the
// page layer's content. Nothing here decides what to show; the canvas host does.
import "pixi.js/unsafe-eval";
import { Application, BufferImageSource, ColorMatrixFilter, Container, Culler, Graphics, Rectangle, Sprite, Texture } from "pixi.js";
import { GreyPage, isGreyTexture } from "./greyPage";
import type { LayerCulling } from "./panCache";
import type { RgbaPixels } from "../rgbaBody";
import type { TilePlacement } from "../highResTile";
import type { Size } from "../viewTransform";
import type { TileSpot } from "../viewTiles";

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
 * keep thin lines of a page drawn smaller than its pixels; an image drawn at about its own size
 * (the first image, tiles) goes without (they cost an upload's worth of work). */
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
  private tiles: Container | null = null;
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

  /** Sends the texture to the graphics card now and lets it start: the frame that first draws
   * it then waits for no upload (in software WebGL an upload holds that frame for tens of ms). */
  upload(texture: Texture): void {
    const renderer = this.app.renderer as { texture?: { initSource?(source: Texture["source"]): void }; gl?: WebGLRenderingContext };
    renderer.texture?.initSource?.(texture.source);
    renderer.gl?.flush();
  }

  /** Whether grey page images can be drawn (one-channel textures need WebGL 2). */
  get drawsGrey(): boolean {
    return (this.app.renderer as { context?: { webGLVersion?: number } }).context?.webGLVersion === 2;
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
    this.tiles = null;
    this.viewportTile = null;
  }

  /** Puts this page image, stretched to the page's world size, beneath everything else of the
   * page layer in place of the previous one (tiles and the viewport tile stay). */
  showPage(texture: Texture, size: Size): void {
    this.content?.destroy(DESTROY_ALL);
    if (isGreyTexture(texture)) {
      this.content = new GreyPage(texture, size);
    } else {
      const sprite = new Sprite(texture);
      sprite.setSize(size.width, size.height);
      this.content = sprite;
    }
    this.layers.page.addChildAt(this.content, 0);
    this.applyFilter();
  }

  /** A white backing of the page's world size, for a page shown only from tiles. */
  showBacking(size: Size): void {
    this.content?.destroy(DESTROY_ALL);
    this.content = new Graphics().rect(0, 0, size.width, size.height).fill(0xffffff);
    this.layers.page.addChildAt(this.content, 0);
    this.applyFilter();
  }

  /** A tile over the page image, sharper levels above coarser ones. */
  addTile(texture: Texture, at: TileSpot): Sprite | null {
    if (!this.content) {
      destroyTexture(texture);
      return null;
    }
    if (!this.tiles) {
      this.tiles = new Container({ label: "tiles", sortableChildren: true });
      this.layers.page.addChildAt(this.tiles, this.layers.page.getChildIndex(this.content) + 1);
    }
    const sprite = new Sprite(texture);
    sprite.position.set(at.x, at.y);
    sprite.setSize(at.width, at.height);
    sprite.zIndex = at.level;
    this.tiles.addChild(sprite);
    return sprite;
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

  /** Culling of the markups and labels layers' children against the screen. */
  get markupCulling(): LayerCulling {
    const layers = [this.layers.markups, this.layers.labels];
    return {
      cull: (screen) => {
        const view = new Rectangle(0, 0, screen.width, screen.height);
        let any = false;
        for (const l of layers)
          for (const child of l.children) {
            child.cullable = true;
            Culler.shared.cull(child, view, false);
            any ||= child.culled;
          }
        return any;
      },
      uncull: () => {
        for (const l of layers) for (const child of l.children) child.culled = false;
      },
    };
  }

  destroy(): void {
    this.filter?.destroy();
    this.filter = null;
    this.app.destroy({ removeView: true }, DESTROY_ALL);
  }
}
