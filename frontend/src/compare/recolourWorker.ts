// The recolouring worker: bodies arrive as transferred buffers, pieces leave the same way.
import { recolourBody, type Rgb } from './recolourBody';

interface Job {
  id: number;
  body: Uint8Array;
  colour: Rgb;
  maxSide: number;
}

const scope = self as unknown as { onmessage: ((e: MessageEvent<Job>) => void) | null; postMessage(message: unknown, transfer: Transferable[]): void };

scope.onmessage = (e) => {
  const { id, body, colour, maxSide } = e.data;
  try {
    const image = recolourBody(body, colour, maxSide);
    const buffers = [...new Set(image.pieces.map((p) => p.pixels.buffer as ArrayBuffer))];
    scope.postMessage({ id, image }, buffers);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) }, []);
  }
};
