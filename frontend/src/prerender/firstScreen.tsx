// Build-time entry: the main window's first screen (no project open, the local user) as the page's
// first client render draws it, for the markup index.html carries before any script runs.
import { StrictMode } from 'react';
import { renderToString } from 'react-dom/server';
import { setTransport } from '../shell/core';
import { noTransport, type Transport } from '../shell/transport';

// The few page globals the first screen's modules read while they load and render, as they are in
// a freshly opened main window: no query, no storage.
function pageGlobals(): void {
  const g = globalThis as Record<string, unknown>;
  g.window ??= g;
  g.location ??= { search: '', hash: '', pathname: '/', protocol: 'app:', origin: 'app://localhost' };
}

// A native side with no settings: every setting reads as unset.
const noSettings: Transport = { ...noTransport(), invoke: async () => 'null' };

export async function renderFirstScreen(): Promise<string> {
  pageGlobals();
  setTransport(noSettings);
  const [{ App }, { installIdentityRouting }, { FirstScreenHandOver }] = await Promise.all([
    import('../app/Providers'),
    import('../identity/identitySetup'),
    import('../app/earlyInput'),
  ]);
  // The page reads the identity settings before its first render; with none it runs as the local user.
  await installIdentityRouting();
  return renderToString(
    <StrictMode>
      <App />
      <FirstScreenHandOver />
    </StrictMode>,
  );
}
