// WebKitWebDriver for the real-window tests: a free port, the driver, and its JSON wire calls.
import { execFileSync, spawn } from "node:child_process";
import net from "node:net";

/** Real X input and window queries (the tests run under xvfb-run); answers xdotool's output. */
export const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();

export function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export async function waitForDriver(base) {
  for (let i = 0; i < 100; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

export async function wd(base, method, route, body) {
  const r = await fetch(base + route, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/** Polls a synchronous script in session route `s` until it answers a truthy value; null after `ms`. */
export async function untilScript(base, s, script, ms = 20000) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    const v = await wd(base, "POST", `${s}/execute/sync`, { script, args: [] });
    if (v) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}

/** Waits for a script's answer in session `app` (openAppSession) to be truthy; answers it. */
export async function until(app, script, what, args = [], timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await app.sync(script, args);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** X window ids whose title matches, newest last; empty when none. */
export function windowsNamed(pattern) {
  try {
    return xdotool("search", "--onlyvisible", "--name", pattern).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

/** Position and size of an X window: { X, Y, WIDTH, HEIGHT, ... }. */
export function windowGeometry(id) {
  const text = xdotool("getwindowgeometry", "--shell", id);
  return Object.fromEntries(text.split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

/** Starts the driver with `env` (the application inherits it); answers { driver, base }. */
export async function startDriver(env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "ignore", "inherit"], env });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  return { driver, base };
}

/**
 * A session on `korvanel --automation`, ready once the main layout is up. `run` executes an
 * async script (its last argument is the callback) and answers what it passed back.
 */
export async function openAppSession(base, binary) {
  const created = await wd(base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
  });
  const s = `/session/${created.sessionId}`;
  let ready = false;
  for (let i = 0; i < 100 && !ready; i++) {
    ready = await wd(base, "POST", `${s}/execute/sync`, { script: "return !!document.querySelector('[data-testid=app-layout]');", args: [] });
    if (!ready) await new Promise((r) => setTimeout(r, 100));
  }
  return {
    ready,
    route: s,
    run: (script, args = []) => wd(base, "POST", `${s}/execute/async`, { script, args }),
    /** Runs the body of an async function in the page; answers its value, or { failed } when it throws. */
    script: (body, ...args) =>
      wd(base, "POST", `${s}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done({ failed: String(e) }));`,
        args,
      }),
    sync: (script, args = []) => wd(base, "POST", `${s}/execute/sync`, { script, args }),
    end: () => wd(base, "DELETE", s).catch(() => {}),
  };
}
