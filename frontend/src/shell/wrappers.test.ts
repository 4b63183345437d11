// The plug-in wrappers send exactly the command names and argument keys the native side reads.
import { describe, expect, it, vi } from "vitest";
import { setTransport } from "./core";
import * as dialog from "./dialog";
import * as fs from "./fs";
import * as http from "./http";
import * as opener from "./opener";
import * as processApi from "./process";
import type { Transport } from "./transport";
import { schemeUrl, setPlatformForTests } from "./url";
import * as windows from "./window";

function recording(reply = "null") {
  const calls: [string, unknown][] = [];
  const t: Transport = {
    kind: "desktop",
    label: "viewer-1",
    invoke: vi.fn(async (command: string, args: string) => {
      calls.push([command, JSON.parse(args)]);
      return reply;
    }),
    startEvents() {},
    schemeUrl: (route, platform) => `${platform}:${route}`,
  };
  setTransport(t);
  return calls;
}

describe("plug-in wrappers", () => {
  it("send the native command and argument names", async () => {
    const cases: [() => Promise<unknown>, string, unknown][] = [
      [() => fs.exists("/a"), "plugin:fs|exists", { path: "/a" }],
      [() => fs.mkdir("/a", { recursive: true }), "plugin:fs|mkdir", { path: "/a", recursive: true }],
      [() => fs.readDir("/a"), "plugin:fs|read_dir", { path: "/a" }],
      [() => fs.readTextFile("/a"), "plugin:fs|read_text_file", { path: "/a" }],
      [() => fs.readTextFileLines("/a"), "plugin:fs|read_text_file_lines", { path: "/a" }],
      [() => fs.remove("/a"), "plugin:fs|remove", { path: "/a", recursive: false }],
      [() => fs.rename("/a", "/b"), "plugin:fs|rename", { oldPath: "/a", newPath: "/b" }],
      [() => fs.writeTextFile("/a", "x"), "plugin:fs|write_text_file", { path: "/a", contents: "x", append: false }],
      [() => fs.writeFile("/a", new Uint8Array([1, 2, 3])), "plugin:fs|write_file", { path: "/a", data: "AQID", append: false }],
      [() => dialog.confirm("Sure?"), "plugin:dialog|confirm", { message: "Sure?" }],
      [() => dialog.open({ multiple: true }), "plugin:dialog|open", { multiple: true }],
      [() => opener.openUrl("https://x.example/"), "plugin:opener|open_url", { url: "https://x.example/" }],
      [() => processApi.exit(3), "plugin:process|exit", { code: 3 }],
      [() => windows.currentWindow().setTitle("T"), "plugin:window|set_title", { title: "T" }],
      [
        () => windows.createWindow("viewer-2", { url: "/?mode=viewer", width: 1000, height: 800 }),
        "plugin:webview|create_webview_window",
        { label: "viewer-2", url: "/?mode=viewer", width: 1000, height: 800 },
      ],
    ];
    for (const [call, command, args] of cases) {
      const calls = recording();
      await call();
      expect(calls, command).toEqual([[command, args]]);
    }
    expect(windows.currentWindow().label).toBe("viewer-1");

    const opened = recording("7");
    const handle = await fs.open("/a", { write: true, create: true });
    expect(opened).toEqual([["plugin:fs|open", { path: "/a", options: { write: true, create: true } }]]);
    const calls = recording('""');
    await handle.write(new Uint8Array([1]));
    await handle.read(4);
    await handle.close();
    expect(calls).toEqual([
      ["plugin:fs|write", { rid: 7, data: "AQ==" }],
      ["plugin:fs|read", { rid: 7, len: 4 }],
      ["plugin:fs|close", { rid: 7 }],
    ]);
  });

  it("decodes binary answers", async () => {
    recording('"AQID"');
    expect(Array.from(await fs.readFile("/a"))).toEqual([1, 2, 3]);
    const calls = recording(JSON.stringify({ status: 201, url: "https://x/", headers: [["content-type", "text/plain"]], body: "aGk=" }));
    const res = await http.fetch("https://x/", { method: "POST", headers: { "x-a": "1" }, body: "b" });
    expect(calls[0]).toEqual(["plugin:http|fetch", { url: "https://x/", method: "POST", headers: [["x-a", "1"]], body: "b" }]);
    expect(res.status).toBe(201);
    expect(await res.text()).toBe("hi");
    expect(res.headers.get("content-type")).toBe("text/plain");
  });

  it("builds scheme URLs with a leading slash", () => {
    recording();
    setPlatformForTests("linux");
    expect(schemeUrl("rgba/page/d/0.png")).toBe("linux:/rgba/page/d/0.png");
    expect(schemeUrl("/page/d/0.png")).toBe("linux:/page/d/0.png");
  });
});
