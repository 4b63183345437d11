import { createRoot } from "react-dom/client";
import * as shell from "../../shell";
import { CanvasDemo } from "./CanvasDemo";

document.body.style.margin = "0";
shell.initPlatform().finally(() => createRoot(document.getElementById("root")!).render(<CanvasDemo />));
