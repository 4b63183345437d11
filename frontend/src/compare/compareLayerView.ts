// What the compare layer of the page canvas holds: a white backing as large as the larger page,
// the base page, the overlay page placed by the alignment, and the alignment point markers.
import { Container, Graphics, Matrix, Sprite, type Texture } from 'pixi.js';
import type { Point } from '../geometry/types';
import { applyAffine } from './affine';
import type { LoadedComparePage } from './compareLoader';
import type { CompareState } from './compareState';

const BACKING_OUTLINE = 0xd4d4d8;
const BASE_MARK = 0x2563eb;
const OVERLAY_MARK = 0xdc2626;
const DESTROY_ALL = { children: true, texture: true, textureSource: true } as const;

/** The page's first image beneath its view tiles (which are ordered by their zoom). Its sprites
 * start hidden: each is uploaded to the graphics card when first shown. */
function pageContainer(page: LoadedComparePage<Texture>, label: string, zIndex: number, hidden: Sprite[]): Container {
  const c = new Container({ label, zIndex, sortableChildren: true });
  for (const { texture, x, y, width, height } of page.textures) {
    const sprite = new Sprite({ texture, visible: false, zIndex: -1 });
    sprite.position.set(x, y);
    sprite.setSize(width, height);
    c.addChild(sprite);
    hidden.push(sprite);
  }
  return c;
}

function marker(g: Graphics, p: Point, colour: number, r: number, w: number): void {
  g.circle(p.x, p.y, r).fill({ color: colour, alpha: 0.92 }).stroke({ width: w, color: 0xffffff, alpha: 0.95 });
  const arm = 1.7 * r;
  g.moveTo(p.x - arm, p.y).lineTo(p.x + arm, p.y).moveTo(p.x, p.y - arm).lineTo(p.x, p.y + arm).stroke({ width: w, color: colour });
}

export class CompareLayerView {
  private base: Container | null = null;
  private overlay: Container | null = null;
  private markers: Graphics | null = null;

  constructor(private readonly root: Container) {
    root.sortableChildren = true;
  }

  /** Where a page's view tiles go; null while the layer is empty. */
  pageLayer(page: 'base' | 'overlay'): Container | null {
    return page === 'base' ? this.base : this.overlay;
  }

  /** Replaces the layer's content; takes the pages' textures. Answers the pages' sprites, still
   * hidden, for the caller to show a few at a time. */
  fill(base: LoadedComparePage<Texture>, overlay: LoadedComparePage<Texture>): Sprite[] {
    this.clear();
    const width = Math.max(base.size.width, overlay.size.width);
    const height = Math.max(base.size.height, overlay.size.height);
    const backing = new Graphics({ label: 'compare backing', zIndex: 0 }).rect(0, 0, width, height).fill(0xffffff).stroke({ width: 1, color: BACKING_OUTLINE, alpha: 0.7 });
    const hidden: Sprite[] = [];
    this.base = pageContainer(base, 'compare base', 1, hidden);
    this.overlay = pageContainer(overlay, 'compare overlay', 2, hidden);
    this.markers = new Graphics({ label: 'compare markers', zIndex: 10 });
    this.root.addChild(backing, this.base, this.overlay, this.markers);
    return hidden;
  }

  /** Destroys the content with its textures. */
  clear(): void {
    for (const child of this.root.removeChildren()) if (!child.destroyed) child.destroy(DESTROY_ALL);
    this.base = this.overlay = this.markers = null;
  }

  /** Visibility, opacity and placement from the state; markers sized for the view scale `s`. */
  style(state: CompareState, s: number): void {
    this.root.visible = state.active && state.targetPageId !== null;
    if (this.base) this.base.visible = state.showBase;
    if (this.overlay) {
      const t = state.transform;
      this.overlay.visible = state.showOverlay;
      this.overlay.alpha = state.opacity;
      this.overlay.setFromMatrix(new Matrix(t.a, t.b, t.c, t.d, t.tx, t.ty));
    }
    const g = this.markers;
    if (!g) return;
    g.clear();
    const r = Math.max(3, 5 / s);
    const w = Math.max(1, 1.5 / s);
    for (const pair of state.pointPairs) {
      if (pair.base) marker(g, pair.base, BASE_MARK, r, w);
      if (pair.overlay) marker(g, applyAffine(state.transform, pair.overlay), OVERLAY_MARK, r, w);
    }
  }
}
