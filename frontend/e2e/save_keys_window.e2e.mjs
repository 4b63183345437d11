// Save and Save As pressed as real keys (xdotool, under xvfb-run) on a project whose PDF source
// is gone: each tells the user the save failed, and neither writes a file. Before that, Ctrl+O
// over the welcome card asks for a project file.
//   node e2e/save_keys_window.e2e.mjs <korvanel> <fixture folder>
import { copyFileSync, existsSync } from "node:fs";
import path from "node:path";
import { ANSWER_DIALOGS, keysTaken, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

await runWindowTest("save keys window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  // The welcome card is on screen while no project is open: Ctrl+O there asks for a project file.
  await app.script(`${ANSWER_DIALOGS}
    globalThis.__E2E_ASKED__ = [];
    globalThis.__E2E_DIALOG__ = (c, a) => { globalThis.__E2E_ASKED__.push([c, a.filters?.[0]?.name]); return null; };
    return true;`);
  const home = windowGeometry(windowsNamed("^Korvanel$")[0]);
  xdotool("mousemove", "--sync", home.X + 700, home.Y + 650);
  await until(app, `return !!document.querySelector('[data-testid="welcome-screen"]')`, "the welcome card");
  await keysTaken(app.sync, "ctrl+o");
  const asked = await until(app, `return globalThis.__E2E_ASKED__.length ? globalThis.__E2E_ASKED__ : null`, "the open dialog", [], 5000).catch(() => null);
  check("Ctrl+O over the welcome card asks for a project file", JSON.stringify(asked) === JSON.stringify([["plugin:dialog|open", "Korvanel Project"]]), JSON.stringify(asked));
  const source = path.join(work, "plan.pdf");
  copyFileSync(path.join(fixtureDir, "letter.pdf"), source);
  const target = path.join(work, "saved.kvn");
  const setup = await app.script(
    `const [pdf, target] = arguments;
    ${ANSWER_DIALOGS}
    globalThis.__E2E_DIALOG__ = (c) => (c === "plugin:dialog|save" ? target : undefined);
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Gone Source");
    const added = await s().uploadPdfs([{ path: pdf, name: "plan.pdf" }]);
    s().updatePdf(added.added[0], { path: "" });
    return added.ok;`,
    source,
    target,
  );
  check("setup: a project whose PDF has lost its source", setup === true, JSON.stringify(setup));
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 400);
  for (const keys of ["ctrl+s", "ctrl+shift+s"]) {
    // Toasts still on screen from before are marked, so only a new one counts.
    await app.sync(`document.querySelectorAll("[data-sonner-toast]").forEach((t) => t.setAttribute("data-kv-seen", "")); return true;`);
    await keysTaken(app.sync, keys);
    const told = await until(app, `return [...document.querySelectorAll("[data-sonner-toast]:not([data-kv-seen])")].map((t) => t.textContent).find((t) => t.includes("Failed to save project")) ?? null;`, "the failure toast", [], 5000).catch(() => null);
    check(`${keys}: the failure is shown and no file is written`, !!told && told.includes("plan.pdf") && !existsSync(target), JSON.stringify({ told }));
  }
});
