// Shared by the browser tests and benchmarks: start korvanel-devhost and collect its output,
// launch Debian's Chromium, and tally named checks.
import { spawn } from "node:child_process";
import path from "node:path";
import { chromium } from "playwright-core";

/** Starts the dev host on a free port; `output` collects its standard output and error, and
 * its errors are echoed unless `quiet` (benchmarks print only their figures). `launcher` is a
 * command line the dev host runs under (for example limits set by prlimit). */
export function startDevhost(binary, distDir, env = {}, quiet = false, launcher = []) {
  const [program, ...args] = [...launcher, binary, "--dist", distDir];
  const child = spawn(program, args, { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...env } });
  const output = { text: "" };
  child.stderr.on("data", (chunk) => {
    output.text += chunk;
    if (!quiet) process.stderr.write(chunk);
  });
  return new Promise((resolve, reject) => {
    // Generous: under load (other suites at once) the start-up takes many times its idle second.
    const timer = setTimeout(() => reject(new Error("dev host did not start")), 60000);
    child.stdout.on("data", (chunk) => {
      output.text += chunk;
      const m = output.text.match(/korvanel-devhost: (http:\/\/127\.0\.0\.1:(\d+)\/#kvkey=([0-9a-f]+))/);
      if (m && timer) {
        clearTimeout(timer);
        resolve({ child, output, url: m[1], origin: `http://127.0.0.1:${m[2]}`, port: Number(m[2]), key: m[3] });
      }
    });
    child.on("exit", (code) => reject(new Error(`dev host exited with ${code}`)));
  });
}

/** Headless Chromium from the system; never a downloaded browser. `args` are extra switches. */
export function launchChromium(args = []) {
  return chromium.launch({ executablePath: process.env.KORVANEL_CHROMIUM ?? "/usr/bin/chromium", headless: true, args });
}

/** The main window in a new browser page at `viewport`, once its layout shows; `errors` collects
 * the page's uncaught errors. */
export async function openMainPage(browser, host, viewport = { width: 1400, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url);
  await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
  return { page, errors };
}

/** The URL of a page of the built front end, with the run key the transport reads. */
export function pageUrl(host, page) {
  return `${host.origin}/${page}#kvkey=${host.key}`;
}

/**
 * The dev host with its data and temporary folders in `tmpDir` (PDFs extracted from project files
 * go with the run), Chromium, and the main page shown. Shuts both down again when the page fails.
 */
export async function startOnMainPage(binary, distDir, tmpDir) {
  const host = await startDevhost(binary, distDir, { XDG_DATA_HOME: path.join(tmpDir, "data"), TMPDIR: tmpDir }, true);
  let browser;
  try {
    browser = await launchChromium();
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(host.url);
    await page.waitForSelector('[data-testid="app-layout"]', { timeout: 20000 });
    return { host, browser, page };
  } catch (error) {
    await shutDown(browser, host);
    throw error;
  }
}

export function checklist(prefix) {
  const checks = [];
  return {
    check(name, ok, detail = "") {
      checks.push({ name, ok });
      console.log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : " " + detail}`);
    },
    finish() {
      const failed = checks.filter((c) => !c.ok).length;
      console.log(`${prefix}: ${checks.length - failed} passed, ${failed} failed`);
      return failed ? 1 : 0;
    },
  };
}

export async function shutDown(browser, host) {
  await browser?.close().catch(() => {});
  host?.child.kill("SIGTERM");
}

/** Runs a test's body; a throw counts as a failed check. `cleanUp` always runs, then the process
 * exits with the checks' outcome. */
export async function runChecked(checks, body, cleanUp) {
  try {
    await body();
  } catch (e) {
    checks.check("run", false, e?.stack ?? String(e));
  } finally {
    await cleanUp();
  }
  process.exit(checks.finish());
}
