// The takeoff table and the page list with the keyboard alone, as real keys (xdotool, under
// xvfb-run): Tab reaches a sortable header, a group row and a markup's row; Enter sorts by the
// header, Space selects the markup (so its properties can be typed in), Enter folds its group. In
// the page list Tab reaches a PDF's header, its buttons and a page's delete button; Enter folds it.
// Among the thumbnails Tab reaches a page's card, Enter shows that page, and then its delete button;
// in the project list Tab reaches a project's delete button.
//   node e2e/list_keys_window.e2e.mjs <korvanel> <fixture folder>
import path from "node:path";
import { keysTaken, runWindowTest, until, windowGeometry, windowsNamed, xdotool } from "./webdriver.mjs";

// What has the keyboard: a header cell's text, a group row or a markup row (with the markup's name).
const FOCUSED = `const e = document.activeElement;
  if (e?.tagName === "TH") return "header " + e.textContent.trim();
  if (e?.classList.contains("kv-takeoff-group")) return "group " + e.textContent.trim();
  if (e?.classList.contains("kv-takeoff-row")) return "row " + e.cells[1]?.textContent.trim();
  if (e?.classList.contains("kv-pdf-header")) return "pdf " + e.querySelector(".kv-pdf-title")?.textContent;
  if (e?.classList.contains("kv-thumb-card")) return "thumb " + e.dataset.testid.split(":").pop();
  return e?.tagName + " " + (e?.getAttribute("aria-label") ?? "");`;

await runWindowTest("list keys window", "<korvanel> <fixtures>", async ({ args: [, fixtureDir], app, check }) => {
  const setup = await app.script(
    `const s = () => globalThis.__KORVANEL_STORE__.getState();
    s().createProject("Table Keys");
    const added = await s().uploadPdfs([{ path: arguments[0], name: "letter.pdf" }]);
    const pageId = s().currentPageId;
    s().setPageScale(pageId, { id: "arch-1-4", name: "quarter inch", category: "architectural", pixelsPerFoot: 54, displayUnit: "ft" });
    const run = (id, name, x) => ({ id, type: "linear", pageId, paths: [[{ x, y: 100 }, { x: x + 540, y: 100 }]],
      properties: { name, color: "#ef4444", value: 540, unit: "ft", group: "" } });
    s().addMarkup(run("run-b", "Baseboard", 100));
    s().addMarkup(run("run-a", "Apron", 800));
    s().setSelection([]);
    return added.ok && s().currentProject.markups[pageId].length === 2;`,
    path.join(fixtureDir, "letter.pdf"),
  );
  check("setup: a page with two runs", setup === true, JSON.stringify(setup));
  const win = windowGeometry(windowsNamed("^Korvanel$")[0]);
  xdotool("mousemove", "--sync", win.X + 700, win.Y + 300);
  // The table comes after the first frame; then the keyboard starts on the panel's "Columns" button.
  await until(app, `return document.querySelectorAll(".kv-takeoff-grid .kv-takeoff-row").length === 2`, "the table's two rows");
  await app.sync(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Columns").focus(); return true;`);
  const tabTo = async (wanted, keys = "Tab") => {
    for (let i = 0; i < 12; i++) {
      await keysTaken(app.sync, keys);
      const now = await app.sync(FOCUSED);
      if (now === wanted) return true;
    }
    return false;
  };
  const names = () => app.sync(`return [...document.querySelectorAll(".kv-takeoff-grid .kv-takeoff-row")].map((r) => r.cells[1].textContent.trim());`);

  const header = await tabTo("header Name");
  check("Tab reaches the Name header", header, await app.sync(FOCUSED));
  await keysTaken(app.sync, "Return");
  const sorted = await until(app, `const h = document.activeElement; return h?.tagName === "TH" && h.textContent.trim().endsWith("↑") ? true : null;`, "the sorted header", [], 5000).catch(() => false);
  check("Enter on the header sorts by name", sorted && JSON.stringify(await names()) === '["Apron","Baseboard"]', JSON.stringify({ sorted, names: await names() }));

  const group = await tabTo("group ▾ Ungrouped (2)");
  check("Tab reaches the group row", group, await app.sync(FOCUSED));
  const row = await tabTo("row Apron");
  check("Tab reaches the first markup's row", row, await app.sync(FOCUSED));
  await keysTaken(app.sync, "space");
  const selected = await until(app, `const s = globalThis.__KORVANEL_STORE__.getState(); return s.selectedMarkupIds.length ? s.selectedMarkupIds : null;`, "the selection", [], 5000).catch(() => null);
  check("Space on the row selects that markup alone", JSON.stringify(selected) === '["run-a"]', JSON.stringify(selected));

  await keysTaken(app.sync, "shift+Tab");
  check("Shift+Tab goes back to the group row", (await app.sync(FOCUSED)) === "group ▾ Ungrouped (2)", await app.sync(FOCUSED));
  await keysTaken(app.sync, "Return");
  const folded = await until(app, `return document.querySelectorAll(".kv-takeoff-grid .kv-takeoff-row").length === 0 || null;`, "the folded group", [], 5000).catch(() => false);
  check("Enter on the group row folds it", folded === true, JSON.stringify(await names()));

  // The page list (the selection above showed the properties): from its "Close Sidebar" button on.
  await app.sync(`globalThis.__KORVANEL_STORE__.getState().setSidebarView("pages"); return true;`);
  await until(app, `return document.querySelectorAll('[data-testid="pages-view"] .kv-page-item').length > 0`, "the page list");
  await app.sync(`document.querySelector('[aria-label="Close Sidebar"]').focus(); return true;`);
  check("Tab reaches the PDF's header", await tabTo("pdf letter.pdf"), await app.sync(FOCUSED));
  for (const label of ["Batch rename pages", "Delete file set"]) check(`Tab goes on to the PDF's "${label}"`, await tabTo(`BUTTON ${label}`), await app.sync(FOCUSED));
  check("Tab reaches a page's delete button", await tabTo("BUTTON Delete page"), await app.sync(FOCUSED));
  const pages = () => app.sync(`return document.querySelectorAll('[data-testid="pages-view"] .kv-page-item').length;`);
  const before = await pages();
  const onHeader = await tabTo("pdf letter.pdf", "shift+Tab");
  check("back to the PDF's header with Shift+Tab", onHeader, await app.sync(FOCUSED));
  await keysTaken(app.sync, "Return");
  const closed = await until(app, `return document.querySelectorAll('[data-testid="pages-view"] .kv-page-item').length === 0 || null;`, "the folded PDF", [], 5000).catch(() => false);
  check("Enter on the PDF's header folds its pages", onHeader && before > 0 && closed === true && (await app.sync(FOCUSED)) === "pdf letter.pdf", JSON.stringify({ before, after: await pages() }));

  await keysTaken(app.sync, "Return");
  await until(app, `return document.querySelectorAll('[data-testid="pages-view"] .kv-page-item').length > 0`, "the unfolded PDF");
  await app.sync(`globalThis.__KORVANEL_STORE__.getState().setPageViewMode("thumbnail"); return true;`);
  await until(app, `return document.querySelector(".kv-thumb-card") !== null`, "the thumbnails");
  await app.sync(`document.querySelector('[aria-label="Close Sidebar"]').focus(); return true;`);
  check("Tab reaches the second page's card", await tabTo("thumb 1"), await app.sync(FOCUSED));
  await keysTaken(app.sync, "Return");
  const shown = await until(app, `return globalThis.__KORVANEL_STORE__.getState().currentPageId?.endsWith(":1") || null;`, "the second page", [], 5000).catch(() => false);
  check("Enter on the card shows that page", shown === true, await app.sync(`return globalThis.__KORVANEL_STORE__.getState().currentPageId;`));
  check("Tab goes on to the card's delete button", await tabTo("BUTTON Delete page"), await app.sync(FOCUSED));

  await app.sync(`globalThis.__KORVANEL_STORE__.getState().setSidebarView("projects"); return true;`);
  await until(app, `return document.querySelector('[data-testid="project-list"] .kv-project-row') !== null`, "the project list");
  await app.sync(`document.querySelector('[aria-label="Close Sidebar"]').focus(); return true;`);
  check("Tab reaches the project's delete button", await tabTo("BUTTON Delete project"), await app.sync(FOCUSED));
});
