// The shell's own file chooser, opened by a real Ctrl+O over the welcome card (xdotool, under
// xvfb-run): while it is up, a real click and a real Ctrl+O on the main window beside it reach no
// page (no second chooser, nothing pressed behind the first); Escape closes it, and the main window
// takes clicks again.
//   node e2e/file_dialog_window.e2e.mjs <korvanel> <fixture folder>
import { inputTaken, keysTaken, mainWindowGeometry, mainWindowId, runWindowTest, until, windowGeometry, xdotool } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The application's visible windows other than the main one that are large enough to be a chooser. */
function choosers(mainId) {
  let ids = [];
  try {
    ids = xdotool("search", "--onlyvisible", "--name", "korvanel").split("\n").filter(Boolean);
  } catch {
    return [];
  }
  // A chooser closing can go between the search and the question of its size: it is gone.
  const large = (id) => {
    try {
      return windowGeometry(id).WIDTH > 300;
    } catch {
      return false;
    }
  };
  return ids.filter((id) => id !== mainId).filter(large);
}

async function untilChoosers(mainId, count, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (choosers(mainId).length === count) return true;
  return false;
}

const inside = (g, [x, y]) => x >= g.X && x < g.X + g.WIDTH && y >= g.Y && y < g.Y + g.HEIGHT;

await runWindowTest("file dialog window", "<korvanel> <fixtures>", async ({ app, check }) => {
  const mainId = mainWindowId();
  const main = mainWindowGeometry();
  xdotool("mousemove", "--sync", main.X + 700, main.Y + 650);
  await until(app, `return !!document.querySelector('[data-testid="welcome-screen"]')`, "the welcome card");
  await keysTaken(app.sync, "ctrl+o");
  check("Ctrl+O over the welcome card shows the shell's file chooser", await untilChoosers(mainId, 1), JSON.stringify(choosers(mainId)));
  const chooser = windowGeometry(choosers(mainId)[0]);
  // The left rail of the main window, beside the chooser.
  const beside = [main.X + 30, main.Y + Math.round(main.HEIGHT / 2)];
  check("setup: a point of the main window lies beside the chooser", inside(main, beside) && !inside(chooser, beside), JSON.stringify({ main, chooser, beside }));

  xdotool("mousemove", "--sync", ...beside);
  const clicked = await inputTaken(app.sync, "pointerdown", () => xdotool("click", 1), 1, 3000);
  check("a click on the main window beside the open chooser reaches no page", !clicked);
  const keyed = await inputTaken(app.sync, "keydown", () => xdotool("key", "ctrl+o"), 2, 3000);
  await sleep(1000);
  const shown = choosers(mainId).length;
  check("Ctrl+O on the main window while the chooser is up reaches no page and opens no second chooser", !keyed && shown === 1, JSON.stringify({ keyed, shown }));

  xdotool("mousemove", "--sync", chooser.X + Math.round(chooser.WIDTH / 2), chooser.Y + Math.round(chooser.HEIGHT / 2));
  for (let i = 0; i < 3 && choosers(mainId).length > 0; i++) {
    xdotool("key", "Escape");
    await untilChoosers(mainId, 0, 5000);
  }
  check("Escape closes the chooser", choosers(mainId).length === 0, JSON.stringify(choosers(mainId)));
  xdotool("mousemove", "--sync", ...beside);
  check("the main window takes clicks again once the chooser is gone", await inputTaken(app.sync, "pointerdown", () => xdotool("click", 1)));
});
