// Browser end-to-end test: headless Debian Chromium against korvanel-devhost.
//   node e2e/devhost.e2e.mjs <korvanel-devhost> <built front end> <fixture folder>
// Opens a fixture PDF through open_file, draws page 0 from the RGBA route into a canvas and
// checks its pixels; checks events, the capability and the dev host's key, Host and Origin rules.
import { mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { appChecks } from "./app_checks.mjs";
import { checklist, launchChromium, runChecked, shutDown, startDevhost } from "./devhostRun.mjs";
import { settle } from "./pageSteps.mjs";

const [devhostBin, distDir, fixtureDir] = process.argv.slice(2);
if (!devhostBin || !distDir || !fixtureDir) {
  console.error("usage: devhost.e2e.mjs <korvanel-devhost> <dist> <fixtures>");
  process.exit(2);
}

// The dev host's application data goes to a folder of this run, never the user's own.
const tmpDir = mkdtempSync(path.join(os.tmpdir(), "korvanel-e2e-"));
const dataDir = path.join(tmpDir, "data", "com.korvanel.app");

function rawRequest(port, { method = "POST", path = "/invoke/plugin%3Aapp%7Cversion", headers = {}, body = "{}" }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method, path, headers }, (res) => {
      let text = "";
      res.on("data", (c) => (text += c));
      res.on("end", () => resolve({ status: res.statusCode, text }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

const checks = checklist("e2e devhost");
const { check } = checks;

let host;
let browser;
await runChecked(checks, async () => {
  host = await startDevhost(devhostBin, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data") });
  const { port, key } = host;
  const self = `http://127.0.0.1:${port}`;

  // The dev host's own rules, seen from a process that is not the page.
  const good = { Host: `127.0.0.1:${port}`, Origin: self, "X-Korvanel-Key": key };
  const cases = [
    ["invoke with key, Host and Origin", good, 200],
    ["invoke without key", { ...good, "X-Korvanel-Key": "" }, 403],
    ["invoke with a wrong key", { ...good, "X-Korvanel-Key": key.replace(/./, (c) => (c === "0" ? "1" : "0")) }, 403],
    ["invoke from another origin", { ...good, Origin: "http://evil.example" }, 400],
    ["invoke without an origin", { Host: good.Host, "X-Korvanel-Key": key }, 400],
    ["invoke through another Host name", { ...good, Host: `evil.example:${port}` }, 421],
  ];
  for (const [name, headers, status] of cases) {
    const r = await rawRequest(port, { headers });
    check(name, r.status === status, `status ${r.status} ${r.text}`);
  }
  const noKeyImage = await rawRequest(port, { method: "GET", path: "/korvanel/rgba/page/x/0.png", headers: { Host: good.Host }, body: "" });
  check("page image without key refused", noKeyImage.status === 403, `status ${noKeyImage.status}`);

  // An event sent before any page is ready waits for the page's ready signal.
  const early = await rawRequest(port, {
    path: "/invoke/plugin%3Aevent%7Cemit",
    headers: good,
    body: JSON.stringify({ event: "open-project-file", payload: "/early/p.kvn" }),
  });
  check("emit before the page exists", early.status === 200, `status ${early.status} ${early.text}`);

  browser = await launchChromium();
  const page = await browser.newPage();
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push(m.text()));
  const started = Date.now();
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  const firstFrameMs = Date.now() - started;
  const title = await page.evaluate(async () => {
    const { app } = globalThis.__KORVANEL_SHELL__;
    return `${await app.getName()} ${await app.getVersion()}`;
  });
  check("the native side reports the product name and version", title === "Korvanel 0.1.16", title);
  check("index.html inline script ran", consoleLines.includes("INDEX: HTML Head executing"), consoleLines.join(" | "));
  check("key taken off the address", !page.url().includes("kvkey"), page.url());
  await settle(() => consoleLines, (lines) => lines.some((l) => l.includes("Second-instance file open")));
  check(
    "event queued before ready reaches the page once",
    consoleLines.filter((l) => l === "[AppLayout] Second-instance file open: /early/p.kvn").length === 1,
    consoleLines.join(" | "),
  );

  const result = await page.evaluate(async (pdf) => {
    const shell = globalThis.__KORVANEL_SHELL__;
    const pages = await shell.invoke("open_file", { id: "e2e", path: pdf });
    const res = await fetch(shell.schemeUrl("rgba/page/e2e/0.png?zoom=1"));
    const img = globalThis.__KORVANEL_RGBA__(await res.arrayBuffer());
    const canvas = document.createElement("canvas");
    canvas.width = img.width;
    canvas.height = img.height;
    document.body.appendChild(canvas);
    const ctx = canvas.getContext("2d");
    ctx.putImageData(new ImageData(new Uint8ClampedArray(img.pixels.buffer, img.pixels.byteOffset, img.pixels.byteLength), img.width, img.height), 0, 0);
    const all = ctx.getImageData(0, 0, img.width, img.height).data;
    const px = (x, y) => Array.from(all.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));
    // "Page 1" in 24 pt with its baseline 92 pt below the top, starting 72 pt from the left.
    let dark = 0;
    for (let y = 70; y < 96; y++) for (let x = 72; x < 160; x++) if (px(x, y)[0] < 100) dark++;
    let elsewhere = 0;
    for (let y = 300; y < 400; y++) for (let x = 300; x < 400; x++) if (px(x, y)[0] < 250) elsewhere++;
    return { pages, status: res.status, width: img.width, height: img.height, corner: px(5, 5), dark, elsewhere };
  }, `${fixtureDir}/letter.pdf`);
  check("open_file answers the page count", result.pages === 5, JSON.stringify(result));
  check("RGBA page at zoom 1 is 612 x 792", result.status === 200 && result.width === 612 && result.height === 792, JSON.stringify(result));
  check("canvas corner is white", JSON.stringify(result.corner) === "[255,255,255,255]", JSON.stringify(result.corner));
  check("canvas shows the page's text where it is drawn", result.dark > 50, `dark pixels ${result.dark}`);
  check("canvas is blank where the page is", result.elsewhere === 0, `non-white ${result.elsewhere}`);

  const bridge = await page.evaluate(async () => {
    const shell = globalThis.__KORVANEL_SHELL__;
    const got = new Promise((resolve) => shell.listen("e2e-ping", (e) => resolve(e.payload)));
    await shell.emit("e2e-ping", { n: 42, z: "last" });
    const payload = await Promise.race([got, new Promise((r) => setTimeout(() => r("timeout"), 5000))]);
    const refused = await shell.fs.readTextFile("/etc/passwd").then(() => "read", (e) => e);
    const unknown = await shell.invoke("plugin:fs|copy_file", {}).then(() => "ran", (e) => e);
    const missing = await shell.invoke("open_file", { id: "m", path: "/nonexistent.pdf" }).then(() => "opened", (e) => e);
    return { payload, refused, unknown, missing };
  });
  check("emit reaches this window's listener in order", JSON.stringify(bridge.payload) === '{"n":42,"z":"last"}', JSON.stringify(bridge.payload));
  check("file read outside the scopes refused", bridge.refused === "forbidden path: /etc/passwd", bridge.refused);
  check("operation outside the capability refused", bridge.unknown === "Command plugin:fs|copy_file not allowed by ACL", bridge.unknown);
  check("command errors arrive as text", typeof bridge.missing === "string" && bridge.missing.includes("nonexistent.pdf"), bridge.missing);
  console.log(`e2e devhost: start to first frame ${firstFrameMs} ms`);
  await appChecks({ browser, page, appUrl: host.url, check, buildDir: path.dirname(path.resolve(distDir)), dataDir, tmpDir });
}, async () => {
  await shutDown(browser, host);
  rmSync(tmpDir, { recursive: true, force: true });
});
