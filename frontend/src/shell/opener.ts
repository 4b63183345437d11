// Links open in the system browser; the native side starts its opener with an argument vector.
import { invoke } from "./core";

export const openUrl = (url: string) => invoke<void>("plugin:opener|open_url", { url });

const EXTERNAL = /^(https?:\/\/|mailto:|tel:)/i;

/** Sends clicks on target="_blank" links with an external address to the system opener. */
export function routeExternalLinks(doc: Document): void {
  doc.addEventListener(
    "click",
    (e) => {
      const a = (e.target as Element | null)?.closest?.("a");
      if (!a || a.target !== "_blank" || !EXTERNAL.test(a.href)) return;
      e.preventDefault();
      openUrl(a.href).catch((err) => console.error("[Opener] failed:", err));
    },
    true,
  );
}
