import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import * as shell from "./shell";
import { replacePageDialogs } from "./shell/dialog";
import { routeExternalLinks } from "./shell/opener";

replacePageDialogs(window);
routeExternalLinks(document);
// End-to-end tests drive the bridge through the same module the application uses.
(globalThis as { __KORVANEL_SHELL__?: typeof shell }).__KORVANEL_SHELL__ = shell;

shell.initPlatform().finally(() => {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
