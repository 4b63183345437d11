import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { invoke } from '../shell';
import { identityFor, IDENTITY_URL_SETTING, offlineBackend, type BackendClient, type Session } from './identityClient';

const SessionContext = createContext<Session | null>(null);
const BackendContext = createContext<BackendClient>(offlineBackend);

/** Reads the identity address from the settings once and keeps the session for the page. */
export function IdentityProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  useEffect(() => {
    let live = true;
    invoke<string | null>('get_setting', { key: IDENTITY_URL_SETTING })
      .catch((e) => {
        console.warn('[Identity] Could not read the identity address:', e);
        return null;
      })
      .then((address) => identityFor(address).session())
      .then((s) => live && setSession(s));
    return () => {
      live = false;
    };
  }, []);
  return <SessionContext.Provider value={session}>{children}</SessionContext.Provider>;
}

/** The backend client; the offline one until a hosted backend is configured. */
export function BackendProvider({ client = offlineBackend, children }: { client?: BackendClient; children: ReactNode }) {
  return <BackendContext.Provider value={client}>{children}</BackendContext.Provider>;
}

export const useSession = () => useContext(SessionContext);
export const useBackend = () => useContext(BackendContext);

/** The application once an account is signed in; the sign-in screen until then. */
export function SignInGate({ children }: { children: ReactNode }) {
  const session = useSession();
  if (session === null) return null;
  if (session.signedIn) return <>{children}</>;
  return (
    <main className="kv-signin" data-testid="sign-in">
      <h1>Sign in</h1>
      <p>An identity service address is set, but this build cannot sign in to it. Remove the setting to work as the local user.</p>
    </main>
  );
}
