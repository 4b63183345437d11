import type { Container, Text } from 'pixi.js';
import { labelBelongsTo } from '../labelKeys';
import type { LabelPlan } from '../plan';
import { applyLabelPlan, createLabelText } from './labelText';

/** Text objects of the labels layer by key, remembered per markup so that one markup's labels hide together. */
export class LabelCache {
  private readonly texts = new Map<string, Text>();
  private readonly keysByMarkup = new Map<string, Set<string>>();

  constructor(private readonly layer: Container) {}

  /** Hides every label of the markup; the ones its plan names are shown again by `show`. */
  hideMarkup(id: string): void {
    for (const key of this.keysByMarkup.get(id) ?? []) {
      const text = this.texts.get(key);
      if (text) text.visible = false;
    }
  }

  /** `devicePixelsPerWorld`: view scale times device pixel ratio, for the label's raster size. */
  show(markupId: string, plan: LabelPlan, devicePixelsPerWorld = 1): void {
    let text = this.texts.get(plan.key);
    if (text) applyLabelPlan(text, plan, devicePixelsPerWorld);
    else {
      text = createLabelText(plan, devicePixelsPerWorld);
      this.texts.set(plan.key, text);
      this.layer.addChild(text);
    }
    let keys = this.keysByMarkup.get(markupId);
    if (!keys) this.keysByMarkup.set(markupId, (keys = new Set()));
    keys.add(plan.key);
  }

  get(key: string): Text | undefined {
    return this.texts.get(key);
  }

  /** Destroys the labels whose key belongs to none of the markups. */
  retainOnly(ids: ReadonlySet<string>): void {
    for (const [key, text] of this.texts) {
      if (labelBelongsTo(key, ids)) continue;
      text.destroy();
      this.texts.delete(key);
    }
    for (const id of this.keysByMarkup.keys()) if (!ids.has(id)) this.keysByMarkup.delete(id);
  }

  destroy(): void {
    this.retainOnly(new Set());
  }
}
