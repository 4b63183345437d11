// The two ways to reach the native side. Every invocation travels as one JSON text and its
// answer comes back as one JSON text: key order survives and large payloads stay fast.

/** A native event as delivered to a window. */
export interface EventMessage {
  event: string;
  payload: unknown;
}

/** Hands a native event to this page's listeners; true when one of them took it without failing. */
export type EventDelivery = (message: EventMessage) => boolean;

export interface Transport {
  readonly kind: "desktop" | "devhost" | "none";
  /** The window this page runs in ("main", "viewer-<uuid>"). */
  readonly label: string;
  /** Resolves with the result's JSON text; rejects with the error text (a string). */
  invoke(command: string, argsJson: string): Promise<string>;
  /** Starts delivering native events; called once. */
  startEvents(deliver: EventDelivery): void;
  /** The absolute URL of a `korvanel` scheme route ("/rgba/page/..."). */
  schemeUrl(route: string, platform: string): string;
}

/** What the desktop shell injects into the page before any script runs. */
export interface DesktopIpc {
  key: string;
  label: string;
  deliver?: EventDelivery;
}

interface WebkitHandlers {
  korvanel?: { postMessage(message: string): Promise<unknown> };
}

export interface TransportGlobals {
  __KORVANEL_IPC__?: DesktopIpc;
  webkit?: { messageHandlers?: WebkitHandlers };
  location?: { protocol: string; origin: string; hash: string; search: string; pathname: string };
  history?: { replaceState(data: unknown, unused: string, url?: string): void };
  sessionStorage?: { getItem(key: string): string | null; setItem(key: string, value: string): void };
  fetch?: typeof fetch;
  EventSource?: new (url: string) => { onmessage: ((e: { data: string }) => void) | null };
}

function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e && typeof e === "object" && "message" in e) return String((e as { message: unknown }).message);
  return String(e);
}

export function desktopTransport(ipc: DesktopIpc, handler: NonNullable<WebkitHandlers["korvanel"]>): Transport {
  return {
    kind: "desktop",
    label: ipc.label,
    async invoke(command, argsJson) {
      // One plain string: the command, the per-run key and the arguments' JSON, one per line.
      let reply: unknown;
      try {
        reply = await handler.postMessage(`${command}\n${ipc.key}\n${argsJson}`);
      } catch (e) {
        throw errorText(e);
      }
      return String(reply);
    },
    startEvents(deliver) {
      ipc.deliver = deliver;
    },
    schemeUrl(route, platform) {
      const base = platform === "windows" ? "http://korvanel.localhost" : "korvanel://localhost";
      return base + route;
    },
  };
}

const KEY_STORE = "korvanel:devhost-key";

export function devhostTransport(g: Required<Pick<TransportGlobals, "location" | "fetch">> & TransportGlobals, key: string): Transport {
  const label = new URLSearchParams(g.location.search).get("label") ?? "main";
  const origin = g.location.origin;
  const fetcher = g.fetch;
  return {
    kind: "devhost",
    label,
    async invoke(command, argsJson) {
      const res = await fetcher(`${origin}/invoke/${encodeURIComponent(command)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Korvanel-Key": key, "X-Korvanel-Window": label },
        body: argsJson,
      });
      const text = await res.text();
      if (res.ok) return text;
      let message: unknown = text;
      try {
        message = JSON.parse(text);
      } catch {
        // not JSON: keep the raw text
      }
      throw errorText(message);
    },
    startEvents(deliver) {
      if (!g.EventSource) return;
      const source = new g.EventSource(`${origin}/events?kvkey=${encodeURIComponent(key)}&label=${encodeURIComponent(label)}`);
      source.onmessage = (e) => deliver(JSON.parse(e.data) as EventMessage);
    },
    schemeUrl(route) {
      const sep = route.includes("?") ? "&" : "?";
      return `${origin}/korvanel${route}${sep}kvkey=${encodeURIComponent(key)}`;
    },
  };
}

export function noTransport(): Transport {
  return {
    kind: "none",
    label: "main",
    invoke: (command) => Promise.reject(`Command ${command} cannot run: no native side`),
    startEvents() {},
    schemeUrl: (route) => `korvanel://localhost${route}`,
  };
}

/** The desktop shell's message handler when present, else the dev host when the page came from
 * one with its key (kept for reloads, and taken off the visible address), else none. */
export function pickTransport(g: TransportGlobals): Transport {
  const handler = g.webkit?.messageHandlers?.korvanel;
  if (g.__KORVANEL_IPC__ && handler) return desktopTransport(g.__KORVANEL_IPC__, handler);
  const loc = g.location;
  if (loc && g.fetch && (loc.protocol === "http:" || loc.protocol === "https:")) {
    const fromHash = new URLSearchParams(loc.hash.replace(/^#/, "")).get("kvkey");
    if (fromHash) {
      g.sessionStorage?.setItem(KEY_STORE, fromHash);
      g.history?.replaceState(null, "", loc.pathname + loc.search);
    }
    const key = fromHash ?? g.sessionStorage?.getItem(KEY_STORE);
    // Named one by one: the window's own properties do not spread.
    if (key) return devhostTransport({ location: loc, fetch: g.fetch.bind(globalThis), EventSource: g.EventSource }, key);
  }
  return noTransport();
}
