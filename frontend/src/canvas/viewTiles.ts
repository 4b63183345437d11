// Tiles of a page too large for one zoom-3 image, planned for what is on screen: the visible
// part of the page at the resolution the view needs (a zoom of 3 / 2^k, never sharper than 3),
// fetched by a few workers, kept within a texture budget. Tiles of other levels stay beneath as
// long as the budget allows, so zooming shows something at once and sharpens as tiles arrive.
import { PAGE_ZOOM, PARALLEL_TILE_FETCHES, TILE_TEXTURE_BUDGET, VIEW_TILE_PIXELS } from "./constants";
import { fetchImage, type ImageFetcher } from "./pageImageFetch";
import type { CanvasLog } from "./pageLoader";
import type { PageBox, PointRect } from "./pageBox";
import { responseBytes } from "./responseBytes";
import { tileImageRoute } from "./routes";
import type { Size, ViewTransform } from "./viewTransform";

/** The zoom of the tiles the view needs, or null when an image of `floorZoom` is sharp enough. */
export function tileLevel(viewScale: number, dpr: number, floorZoom: number): number | null {
  const need = viewScale * PAGE_ZOOM * (dpr > 0 ? dpr : 1);
  if (!(need > floorZoom)) return null;
  let level = PAGE_ZOOM;
  while (level / 2 >= need) level /= 2;
  return level > floorZoom ? level : null;
}

/** Tiles of `level` meeting the visible part of the page, on a grid from the box's top-left
 * corner (so that the same tile keeps the same route, and cache key, as the view moves). */
export function visibleTiles(view: ViewTransform, screen: Size, box: PageBox, level: number): PointRect[] {
  const [x0, y0, x1, y1] = box;
  const side = Math.max(1, Math.floor(VIEW_TILE_PIXELS / level));
  const toPoints = PAGE_ZOOM * view.scale;
  const left = Math.max(x0, x0 - view.x / toPoints);
  const top = Math.max(y0, y0 - view.y / toPoints);
  const right = Math.min(x1, x0 + (screen.width - view.x) / toPoints);
  const bottom = Math.min(y1, y0 + (screen.height - view.y) / toPoints);
  const tiles: PointRect[] = [];
  if (!(right > left) || !(bottom > top)) return tiles;
  const firstCol = Math.floor((left - x0) / side), lastCol = Math.ceil((right - x0) / side);
  const firstRow = Math.floor((top - y0) / side), lastRow = Math.ceil((bottom - y0) / side);
  for (let row = firstRow; row < lastRow; row++)
    for (let col = firstCol; col < lastCol; col++) {
      const x = x0 + col * side, y = y0 + row * side;
      if (x < x1 && y < y1) tiles.push({ x, y, w: Math.min(side, x1 - x), h: Math.min(side, y1 - y) });
    }
  return tiles;
}

/** Where a tile goes in the page layer: world position and size; `level` orders the tiles
 * (sharper above coarser). */
export interface TileSpot {
  x: number;
  y: number;
  width: number;
  height: number;
  level: number;
}

/** A texture made from a tile's body, with its size in pixels. */
export interface MadeTile<T> {
  tile: T;
  width: number;
  height: number;
}

export interface ViewTilesDeps<T> {
  fetcher: ImageFetcher;
  url(route: string): string;
  /** The fetched RGBA body (its buffer may be handed on); throws with the body check's message. */
  makeTexture(body: Uint8Array): MadeTile<T> | Promise<MadeTile<T>>;
  showTile(tile: T, at: TileSpot): void;
  destroyTile(tile: T): void;
  log: CanvasLog;
  /** The log's tag and the message for the user when a tile fails. */
  failure: { tag: string; message: string };
  /** Once per page, for the first tile that fails. */
  onError(message: string): void;
}

export interface ViewTilesFrame {
  view: ViewTransform;
  screen: Size;
  dpr: number;
}

interface PageRef {
  documentId: string;
  pageIndex: number;
  box: PageBox;
  /** The zoom of the image beneath the tiles; none is needed at or below it. */
  floorZoom: number;
}

interface Planned {
  url: string;
  rect: PointRect;
  level: number;
}

interface Held<T> {
  tile: T;
  bytes: number;
  lastNeeded: number;
}

export class ViewTiles<T> {
  private page: PageRef | null = null;
  private generation = 0;
  /** Aborts the fetches of the current generation. */
  private abort = new AbortController();
  private frameCount = 0;
  private readonly held = new Map<string, Held<T>>();
  private readonly inFlight = new Set<string>();
  private readonly failed = new Set<string>();
  private queue: Planned[] = [];
  private bytes = 0;
  private reportedError = false;

  /** `budget`: texture bytes held beyond what the current view needs. */
  constructor(
    private readonly deps: ViewTilesDeps<T>,
    private readonly budget = TILE_TEXTURE_BUDGET,
  ) {}

  /** Tiles for this page from now on (null: none); drops every tile of the previous one. */
  setPage(page: PageRef | null): void {
    this.clear();
    this.page = page;
  }

  /** Called for every frame drawn: asks for the tiles the view needs that are not there. */
  onFrame(frame: ViewTilesFrame): void {
    const page = this.page;
    if (!page) return;
    const level = tileLevel(frame.view.scale, frame.dpr, page.floorZoom);
    const stamp = ++this.frameCount;
    const planned: Planned[] = [];
    if (level !== null)
      for (const rect of visibleTiles(frame.view, frame.screen, page.box, level)) {
        const url = this.deps.url(tileImageRoute(page.documentId, page.pageIndex, level, rect));
        const held = this.held.get(url);
        if (held) held.lastNeeded = stamp;
        else if (!this.inFlight.has(url) && !this.failed.has(url)) planned.push({ url, rect, level });
      }
    // What the view no longer needs is not fetched; what is in flight still lands.
    this.queue = planned;
    this.evict(stamp);
    this.pump();
  }

  /** Number of tiles held and their texture bytes, for checks. */
  get stats(): { tiles: number; bytes: number } {
    return { tiles: this.held.size, bytes: this.bytes };
  }

  clear(): void {
    this.generation++;
    this.abort.abort();
    this.abort = new AbortController();
    for (const h of this.held.values()) this.deps.destroyTile(h.tile);
    this.held.clear();
    this.inFlight.clear();
    this.failed.clear();
    this.queue = [];
    this.bytes = 0;
    this.reportedError = false;
    this.page = null;
  }

  private pump(): void {
    while (this.inFlight.size < PARALLEL_TILE_FETCHES && this.queue.length) {
      const next = this.queue.shift()!;
      this.inFlight.add(next.url);
      void this.fetch(next, this.generation, this.abort.signal);
    }
  }

  private async fetch(tile: Planned, generation: number, signal: AbortSignal): Promise<void> {
    const { deps } = this;
    const stale = () => generation !== this.generation || !this.page;
    try {
      const res = await fetchImage(deps.fetcher, tile.url, "Tile fetch failed: ", signal);
      const body = await responseBytes(res);
      if (stale()) return;
      const made = await deps.makeTexture(body);
      if (stale()) return deps.destroyTile(made.tile);
      const bytes = made.width * made.height * 4;
      this.held.set(tile.url, { tile: made.tile, bytes, lastNeeded: this.frameCount });
      this.bytes += bytes;
      const [x0, y0] = this.page!.box;
      deps.showTile(made.tile, {
        x: (tile.rect.x - x0) * PAGE_ZOOM,
        y: (tile.rect.y - y0) * PAGE_ZOOM,
        width: tile.rect.w * PAGE_ZOOM,
        height: tile.rect.h * PAGE_ZOOM,
        level: tile.level,
      });
    } catch (e) {
      if (generation !== this.generation) return;
      this.failed.add(tile.url);
      deps.log.error(`${deps.failure.tag} Tile load failed`, e);
      if (!this.reportedError) deps.onError(deps.failure.message);
      this.reportedError = true;
    } finally {
      if (generation === this.generation) {
        this.inFlight.delete(tile.url);
        this.pump();
      }
    }
  }

  /** Least recently needed first, never a tile the current view needs. */
  private evict(stamp: number): void {
    if (this.bytes <= this.budget) return;
    const spare = [...this.held.entries()].filter(([, h]) => h.lastNeeded < stamp).sort((a, b) => a[1].lastNeeded - b[1].lastNeeded);
    for (const [url, h] of spare) {
      if (this.bytes <= this.budget) break;
      this.held.delete(url);
      this.bytes -= h.bytes;
      this.deps.destroyTile(h.tile);
    }
  }
}
