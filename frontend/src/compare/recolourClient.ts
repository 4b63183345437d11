// Recolouring off the main thread: a few workers take the bodies in turn. Where no worker can
// start (or one fails), the work is done here instead, so a comparison still shows.
import RecolourWorker from './recolourWorker?worker&inline';
import { recolourBody, type RecolouredImage, type Rgb } from './recolourBody';

/** Recolours a body (its buffer is handed over and must not be used again). */
export type Recolourer = (body: Uint8Array, colour: Rgb, maxSide: number) => Promise<RecolouredImage>;

export const recolourHere: Recolourer = async (body, colour, maxSide) => recolourBody(body, colour, maxSide);

type Reply = { id: number; image: RecolouredImage } | { id: number; error: string };

interface Waiting {
  resolve(image: RecolouredImage): void;
  reject(error: Error): void;
}

const WORKERS = 2;

export class RecolourPool {
  private workers: Worker[] | null = null;
  private broken = false;
  private next = 0;
  private ids = 0;
  private readonly waiting = new Map<number, Waiting>();

  readonly recolour: Recolourer = (body, colour, maxSide) => {
    const workers = this.start();
    if (!workers) return recolourHere(body, colour, maxSide);
    const id = ++this.ids;
    const worker = workers[this.next++ % workers.length];
    return new Promise<RecolouredImage>((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      worker.postMessage({ id, body, colour, maxSide }, [body.buffer as ArrayBuffer]);
    });
  };

  dispose(): void {
    this.stop(new Error('Compare overlay load aborted'));
  }

  private stop(reason: Error): void {
    for (const w of this.workers ?? []) w.terminate();
    this.workers = null;
    for (const w of this.waiting.values()) w.reject(reason);
    this.waiting.clear();
  }

  private start(): Worker[] | null {
    if (this.workers || this.broken) return this.workers;
    try {
      this.workers = Array.from({ length: WORKERS }, () => {
        const w = new RecolourWorker();
        w.onmessage = (e: MessageEvent<Reply>) => this.answer(e.data);
        w.onerror = (e) => this.fail(e);
        return w;
      });
    } catch (e) {
      console.warn('[useCompareOverlay] Recolouring worker unavailable, recolouring on the main thread', e);
      this.broken = true;
    }
    return this.workers;
  }

  private answer(reply: Reply): void {
    const waiting = this.waiting.get(reply.id);
    this.waiting.delete(reply.id);
    if (!waiting) return;
    if ('error' in reply) waiting.reject(new Error(reply.error));
    else waiting.resolve(reply.image);
  }

  private fail(e: ErrorEvent): void {
    console.error('[useCompareOverlay] Recolouring worker failed', e.message);
    this.broken = true;
    this.stop(new Error(`Recolouring failed: ${e.message}`));
  }
}
