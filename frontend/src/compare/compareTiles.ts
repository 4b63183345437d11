// The sharper tiles of a compare page, planned by the page canvas' own view tiles: each tile is
// recoloured off the main thread and cut below the largest texture side.
import { Container, Sprite, type Texture } from 'pixi.js';
import { TILE_TEXTURE_BUDGET } from '../canvas/constants';
import type { ImageFetcher } from '../canvas/pageImageFetch';
import type { CanvasLog } from '../canvas/pageLoader';
import { makeRgbaTexture } from '../canvas/scene/pixiScene';
import { ViewTiles, type TileSpot } from '../canvas/viewTiles';
import type { Rgb } from './recolourBody';
import type { Recolourer } from './recolourClient';

/** A recoloured tile: its pieces in the tile's own pixels. */
export interface CompareTile {
  node: Container;
  width: number;
  height: number;
}

export interface CompareTilesDeps {
  fetcher: ImageFetcher;
  url(route: string): string;
  recolour: Recolourer;
  colour: Rgb;
  maxTextureSide: number;
  /** Where the page's tiles go (above its first image); null once the page has gone. */
  layer(): Container | null;
  requestRender(): void;
  log: CanvasLog;
  onError(message: string): void;
}

const DESTROY_ALL = { children: true, texture: true, textureSource: true } as const;

/** Both pages together stay within the page canvas' tile budget. */
export const COMPARE_TILE_BUDGET = TILE_TEXTURE_BUDGET / 2;

export function compareTiles(deps: CompareTilesDeps): ViewTiles<CompareTile> {
  return new ViewTiles<CompareTile>(
    {
      fetcher: deps.fetcher,
      url: deps.url,
      makeTexture: async (body) => {
        const image = await deps.recolour(body, deps.colour, deps.maxTextureSide);
        const node = new Container();
        for (const p of image.pieces) {
          const texture: Texture = makeRgbaTexture({ pixels: p.pixels, width: p.width, height: p.height, stride: p.width * 4 }, false);
          const sprite = new Sprite(texture);
          sprite.position.set(p.x, p.y);
          node.addChild(sprite);
        }
        return { tile: { node, width: image.width, height: image.height }, width: image.width, height: image.height };
      },
      showTile: (tile: CompareTile, at: TileSpot) => {
        const layer = deps.layer();
        if (!layer) return tile.node.destroy(DESTROY_ALL);
        tile.node.position.set(at.x, at.y);
        tile.node.scale.set(at.width / tile.width, at.height / tile.height);
        tile.node.zIndex = at.level;
        layer.addChild(tile.node);
        deps.requestRender();
      },
      destroyTile: (tile: CompareTile) => {
        if (!tile.node.destroyed) tile.node.destroy(DESTROY_ALL);
        deps.requestRender();
      },
      log: deps.log,
      failure: { tag: '[useCompareOverlay]', message: 'Failed to load compare overlay' },
      onError: deps.onError,
    },
    COMPARE_TILE_BUDGET,
  );
}
