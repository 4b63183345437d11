// Native events: listeners in this page, `emit` to every window, and the ready signal that
// releases the events the native side queued while the page was starting.
import { invoke, transport } from "./core";
import type { EventMessage } from "./transport";

export interface ShellEvent<T> {
  event: string;
  payload: T;
}
export type EventHandler<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

const handlers = new Map<string, Set<EventHandler<unknown>>>();
let started = false;
let readySent: Promise<void> | null = null;

// The native side waits on the answer of some events (a close request): true only when a
// listener ran through, so a page without one, or whose listener fails, does not hold it up.
function deliver(message: EventMessage): boolean {
  let taken = false;
  for (const handler of [...(handlers.get(message.event) ?? [])]) {
    try {
      handler({ event: message.event, payload: message.payload });
      taken = true;
    } catch (e) {
      console.error(`[Events] listener of "${message.event}" failed:`, e);
    }
  }
  return taken;
}

function start(): void {
  if (started) return;
  started = true;
  transport().startEvents(deliver);
}

export async function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  start();
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  const h = handler as EventHandler<unknown>;
  set.add(h);
  return () => {
    handlers.get(event)?.delete(h);
  };
}

export async function once<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const unlisten = await listen<T>(event, (e) => {
    unlisten();
    handler(e);
  });
  return unlisten;
}

/** Broadcasts to every window, this one included. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit", { event, payload: payload ?? null });
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit_to", { target, event, payload: payload ?? null });
}

/** Tells the native side that this page's listeners are in place; sent once per page. */
export function markReady(): Promise<void> {
  start();
  readySent ??= invoke("plugin:event|ready");
  return readySent;
}

/** For tests: forget listeners and the ready state. */
export function resetEventsForTests(): void {
  handlers.clear();
  started = false;
  readySent = null;
}
