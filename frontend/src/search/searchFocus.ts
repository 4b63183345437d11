// The search panel asks the canvas to bring one hit into view; the page view listens.
import type { HitQuad } from '../drawing/searchHighlights';

type Listener = (hit: HitQuad) => void;
const listeners = new Set<Listener>();

export const searchFocus = {
  request(hit: HitQuad): void {
    for (const listener of listeners) listener(hit);
  },
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};
