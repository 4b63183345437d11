import { describe, expect, it, vi } from "vitest";
import { pickTransport, type TransportGlobals } from "./transport";

function loc(url: string) {
  const u = new URL(url);
  return { protocol: u.protocol, origin: u.origin, hash: u.hash, search: u.search, pathname: u.pathname };
}

function storage() {
  const m = new Map<string, string>();
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) };
}

describe("pickTransport", () => {
  it("chooses by what the page finds", () => {
    const handler = { postMessage: vi.fn() };
    const cases: [string, TransportGlobals, string][] = [
      ["desktop", { __KORVANEL_IPC__: { key: "k", label: "main" }, webkit: { messageHandlers: { korvanel: handler } } }, "desktop"],
      ["ipc without handler", { __KORVANEL_IPC__: { key: "k", label: "main" } }, "none"],
      ["devhost with key", { location: loc("http://127.0.0.1:4000/#kvkey=abc"), fetch: vi.fn() as never, sessionStorage: storage() }, "devhost"],
      ["http without key", { location: loc("http://127.0.0.1:4000/"), fetch: vi.fn() as never, sessionStorage: storage() }, "none"],
      ["file page", { location: loc("file:///x/index.html"), fetch: vi.fn() as never }, "none"],
    ];
    for (const [name, g, kind] of cases) expect(pickTransport(g).kind, name).toBe(kind);
  });

  it("keeps the dev host key for reloads and takes it off the address", () => {
    const s = storage();
    const replaceState = vi.fn();
    pickTransport({ location: loc("http://127.0.0.1:4000/?label=viewer-1#kvkey=abc"), fetch: vi.fn() as never, sessionStorage: s, history: { replaceState } });
    expect(replaceState).toHaveBeenCalledWith(null, "", "/?label=viewer-1");
    const again = pickTransport({ location: loc("http://127.0.0.1:4000/?label=viewer-1"), fetch: vi.fn() as never, sessionStorage: s });
    expect(again.kind).toBe("devhost");
    expect(again.label).toBe("viewer-1");
  });
});

describe("desktop transport", () => {
  it("sends one string and rejects with the native error text", async () => {
    const postMessage = vi.fn().mockResolvedValueOnce('{"b":1,"a":2}').mockRejectedValueOnce(new Error("Command x not allowed by ACL"));
    const t = pickTransport({ __KORVANEL_IPC__: { key: "K1", label: "viewer-9" }, webkit: { messageHandlers: { korvanel: { postMessage } } } });
    expect(await t.invoke("open_file", '{"id":"a"}')).toBe('{"b":1,"a":2}');
    expect(postMessage).toHaveBeenCalledWith('open_file\nK1\n{"id":"a"}');
    await expect(t.invoke("x", "{}")).rejects.toBe("Command x not allowed by ACL");
    expect(t.label).toBe("viewer-9");
  });

  it("builds scheme URLs by platform", () => {
    const t = pickTransport({ __KORVANEL_IPC__: { key: "k", label: "main" }, webkit: { messageHandlers: { korvanel: { postMessage: vi.fn() } } } });
    expect(t.schemeUrl("/rgba/page/d1/0.png?zoom=3", "linux")).toBe("korvanel://localhost/rgba/page/d1/0.png?zoom=3");
    expect(t.schemeUrl("/page/d1/0.png", "windows")).toBe("http://korvanel.localhost/page/d1/0.png");
  });
});

describe("dev host transport", () => {
  it("posts to /invoke with key and window, and unwraps errors", async () => {
    const fetch = vi
      .fn()
      .mockResolvedValueOnce(new Response('{"z":1,"a":2}', { status: 200 }))
      .mockResolvedValueOnce(new Response('"Command open_file not allowed by ACL"', { status: 403 }));
    const t = pickTransport({ location: loc("http://127.0.0.1:4000/#kvkey=sekret"), fetch, sessionStorage: storage() });
    expect(await t.invoke("plugin:fs|read_file", '{"path":"/x"}')).toBe('{"z":1,"a":2}');
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:4000/invoke/plugin%3Afs%7Cread_file");
    expect(init.headers["X-Korvanel-Key"]).toBe("sekret");
    expect(init.headers["X-Korvanel-Window"]).toBe("main");
    expect(init.body).toBe('{"path":"/x"}');
    await expect(t.invoke("open_file", "{}")).rejects.toBe("Command open_file not allowed by ACL");
  });

  it("routes scheme URLs through /korvanel with the key", () => {
    const t = pickTransport({ location: loc("http://127.0.0.1:4000/#kvkey=k"), fetch: vi.fn() as never, sessionStorage: storage() });
    expect(t.schemeUrl("/rgba/page/d1/0.png", "linux")).toBe("http://127.0.0.1:4000/korvanel/rgba/page/d1/0.png?kvkey=k");
    expect(t.schemeUrl("/rgba/page/d1/0.png?zoom=1", "linux")).toBe("http://127.0.0.1:4000/korvanel/rgba/page/d1/0.png?zoom=1&kvkey=k");
  });
});
