// The first screen: the product name and version as the native side reports them. The real
// layout replaces it later.
import { useEffect, useState } from "react";
import { app, invoke, listen, markReady } from "./shell";

type Identity = { name: string; version: string } | { error: string } | null;

export function App() {
  const [identity, setIdentity] = useState<Identity>(null);

  useEffect(() => {
    let live = true;
    Promise.all([app.getName(), app.getVersion()])
      .then(([name, version]) => live && setIdentity({ name, version }))
      .catch((e) => live && setIdentity({ error: String(e) }));
    // The project a launch named: collected once at start, or sent by a later launch.
    invoke<string | null>("take_pending_open_path")
      .then((path) => live && path && console.log("[AppLayout] Cold-start file association open:", path))
      .catch((e) => console.error("[AppLayout] take_pending_open_path failed:", e));
    const unlisten = listen<string>("open-project-file", (e) => {
      if (live && typeof e.payload === "string" && e.payload) console.log("[AppLayout] Second-instance file open:", e.payload);
    });
    markReady().catch((e) => console.warn("[Events] ready signal failed:", e));
    return () => {
      live = false;
      unlisten.then((u) => u());
    };
  }, []);

  return (
    <main style={{ fontFamily: "sans-serif", padding: 24 }}>
      {identity === null && <p>Starting…</p>}
      {identity && "name" in identity && (
        <h1 data-testid="product">
          {identity.name} {identity.version}
        </h1>
      )}
      {identity && "error" in identity && <p role="alert">Native side unavailable: {identity.error}</p>}
    </main>
  );
}
