// The one door to the native side: the transport picked at start, and `invoke`.
import { pickTransport, type Transport } from "./transport";

let current: Transport | null = null;

export function transport(): Transport {
  current ??= pickTransport(globalThis as never);
  return current;
}

/** For tests and start-up: use this transport from now on. */
export function setTransport(t: Transport): void {
  current = t;
}

/** Calls a native command or plug-in operation. Rejects with the native error text (a string). */
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return JSON.parse(await transport().invoke(command, JSON.stringify(args))) as T;
}

/** The same with arguments already in JSON text, answering the result's JSON text (large payloads). */
export function invokeRaw(command: string, argsJson: string): Promise<string> {
  return transport().invoke(command, argsJson);
}
