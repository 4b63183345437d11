// The help guide opens by itself when a project finishes loading after none was current; an Open
// pressed right after, as a real Ctrl+O or a real click on the top bar's Open button (xdotool,
// under xvfb-run), asks for a project file all the same. A project opened straight from another
// brings no guide.
//   node e2e/guide_open_window.e2e.mjs <korvanel> <fixture folder>
import { copyFileSync } from "node:fs";
import path from "node:path";
import { ANSWER_DIALOGS, clickTaken, keysTaken, mainWindowGeometry, runWindowTest, until, xdotool } from "./webdriver.mjs";

/** Opens the project file anew after no project was current, so the guide opens with it. */
const reopenWithGuide = (app, file) =>
  app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    await s().deleteProject(s().createProject("Between").id);
    await s().openProjectByPath(arguments[0]);
    for (const end = Date.now() + 10000; Date.now() < end && !document.querySelector('[data-testid="help-guide"]'); ) await new Promise((r) => setTimeout(r, 20));
    globalThis.__E2E_ASKED__.length = 0;
    return !!document.querySelector('[data-testid="help-guide"]');`,
    file,
  );

const asked = (app) =>
  until(app, `return globalThis.__E2E_ASKED__.length ? globalThis.__E2E_ASKED__ : null`, "the open dialog", [], 5000).catch(() => null);

await runWindowTest("guide open window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], work, app, check }) => {
  const source = path.join(work, "plan.pdf");
  copyFileSync(path.join(fixtureDir, "letter.pdf"), source);
  const file = path.join(work, "job.kvn");
  const setup = await app.script(
    `const [pdf, file] = arguments;
    ${ANSWER_DIALOGS}
    globalThis.__E2E_ASKED__ = [];
    globalThis.__E2E_DIALOG__ = (c, a) => {
      if (c === "plugin:dialog|save") return file;
      globalThis.__E2E_ASKED__.push([c, a.filters?.[0]?.name]);
      return null;
    };
    const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().setShowHelpGuideOnStartup(true);
    s().createProject("Guide");
    const added = await s().uploadPdfs([{ path: pdf, name: "plan.pdf" }]);
    return added.ok && (await s().saveProjectAs());`,
    source,
    file,
  );
  check("setup: a saved project file", setup === true, JSON.stringify(setup));
  const win = mainWindowGeometry();
  const expected = JSON.stringify([["plugin:dialog|open", "Korvanel Project"]]);

  check("setup: the guide opens with the project", await reopenWithGuide(app, file));
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 500);
  await keysTaken(app.sync, "ctrl+o");
  const byKey = await asked(app);
  check("Ctrl+O right after the guide opened asks for a project file", JSON.stringify(byKey) === expected, JSON.stringify(byKey));

  check("setup: the guide opens with the project again", await reopenWithGuide(app, file));
  // The Open button of the top bar, labelled or (a narrow bar) an icon named Open.
  const button = await until(
    app,
    `const b = [...document.querySelectorAll("header button, button")].find((x) => (x.textContent.trim() === "Open" || x.getAttribute("aria-label") === "Open") && x.getBoundingClientRect().width > 0);
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return [window.screenX + r.left + r.width / 2, window.screenY + r.top + r.height / 2];`,
    "the Open button",
  );
  await clickTaken(app.sync, button, "the Open button");
  const byClick = await asked(app);
  check("a click on Open right after the guide opened asks for a project file", JSON.stringify(byClick) === expected, JSON.stringify({ byClick, button }));

  // Going straight from one project to another does not bring the guide back.
  await keysTaken(app.sync, "Escape");
  await until(app, `return !document.querySelector('[data-testid="help-guide"]')`, "the guide to close");
  const again = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Between");
    await s().openProjectByPath(arguments[0]);
    await new Promise((r) => setTimeout(r, 1000));
    return { project: s().currentProject?.name, guide: !!document.querySelector('[data-testid="help-guide"]') };`,
    file,
  );
  check("a project opened while another was current opens no guide", again.project === "Guide" && !again.guide, JSON.stringify(again));
});
