// Shared by the real-window tests: WebKitWebDriver on a free port, its W3C commands, and a
// session that launches `korvanel --automation`.
import { spawn } from "node:child_process";
import net from "node:net";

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

/** Starts the driver with the given environment; `driver` is its process, `base` its address. */
export async function startDriver(env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "ignore", "inherit"], env: { ...process.env, ...env } });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  return { driver, base };
}
