import { beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "./core";
import { emit, listen, markReady, once, resetEventsForTests } from "./event";
import type { EventMessage, Transport } from "./transport";

function fakeTransport() {
  let deliver: ((m: EventMessage) => boolean) | null = null;
  const invoke = vi.fn(async (_command: string, _args: string) => "null");
  const t: Transport = {
    kind: "desktop",
    label: "main",
    invoke,
    startEvents: (d) => void (deliver = d),
    schemeUrl: (r) => r,
  };
  return { t, invoke, send: (m: EventMessage) => deliver?.(m) };
}

describe("events", () => {
  beforeEach(() => resetEventsForTests());

  it("delivers to the listeners of the event until they unlisten", async () => {
    const f = fakeTransport();
    setTransport(f.t);
    const got: unknown[] = [];
    const un = await listen<string>("pdf-file-changed", (e) => got.push(e.payload));
    await once<string>("open-project-file", (e) => got.push("once:" + e.payload));
    f.send({ event: "pdf-file-changed", payload: "d1" });
    f.send({ event: "open-project-file", payload: "/p.kvn" });
    f.send({ event: "open-project-file", payload: "/q.kvn" });
    f.send({ event: "other", payload: 1 });
    un();
    f.send({ event: "pdf-file-changed", payload: "d2" });
    expect(got).toEqual(["d1", "once:/p.kvn"]);
  });

  it("a failing listener does not stop the others", async () => {
    const f = fakeTransport();
    setTransport(f.t);
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    const got: string[] = [];
    await listen("e", () => {
      throw new Error("boom");
    });
    await listen<string>("e", (e) => got.push(e.payload));
    f.send({ event: "e", payload: "x" });
    expect(got).toEqual(["x"]);
    spy.mockRestore();
  });

  it("answers whether a listener took the event", async () => {
    const f = fakeTransport();
    setTransport(f.t);
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    await listen("failing", () => {
      throw new Error("boom");
    });
    const un = await listen("taken", () => {});
    const answers = [f.send({ event: "taken", payload: null }), f.send({ event: "failing", payload: null }), f.send({ event: "nobody", payload: null })];
    un();
    answers.push(f.send({ event: "taken", payload: null }));
    expect(answers).toEqual([true, false, false, false]);
    spy.mockRestore();
  });

  it("says ready once and emits through the native side", async () => {
    const f = fakeTransport();
    setTransport(f.t);
    await markReady();
    await markReady();
    await emit("hello", { a: 1 });
    expect(f.invoke.mock.calls).toEqual([
      ["plugin:event|ready", "{}"],
      ["plugin:event|emit", '{"event":"hello","payload":{"a":1}}'],
    ]);
  });
});
