// The first screen: the product name and version as the native side reports them. The real
// layout replaces it later.
import { useEffect, useState } from "react";
import { app, markReady } from "./shell";

type Identity = { name: string; version: string } | { error: string } | null;

export function App() {
  const [identity, setIdentity] = useState<Identity>(null);

  useEffect(() => {
    let live = true;
    Promise.all([app.getName(), app.getVersion()])
      .then(([name, version]) => live && setIdentity({ name, version }))
      .catch((e) => live && setIdentity({ error: String(e) }));
    markReady().catch((e) => console.warn("[Events] ready signal failed:", e));
    return () => {
      live = false;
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
