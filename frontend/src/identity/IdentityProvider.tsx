import { createContext, useCallback, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { laterPart } from '../app/laterParts';
import * as http from '../shell/http';
import { useBackendTokenBridge } from './backendTokenBridge';
import { HostedIdentity, type HostedSession } from './hostedIdentity';
import { httpBackendClient } from './httpBackend';
import { localIdentity, LOCAL_SESSION, offlineBackend, type BackendClient, type IdentityClient, type Session } from './identityClient';
import type { IdentityConfig } from './identityConfig';
import { createIdentity, identityConfig, identityConfigIfRead } from './identitySetup';

interface IdentityValue {
  config: IdentityConfig | null;
  client: IdentityClient;
  /** The hosted client, or null for the local user. */
  hosted: HostedIdentity | null;
  session: Session | null;
}

// Shown only while no account is signed in: its code (the modal it is drawn in) comes when it is.
const SignInScreen = laterPart(() => import('./SignInScreen').then((m) => m.SignInScreen));

const IdentityContext = createContext<IdentityValue>({ config: null, client: localIdentity, hosted: null, session: null });
const BackendContext = createContext<BackendClient>(offlineBackend);

const noHosted = () => () => {};

/** Reads the identity settings once and keeps the session for the page. */
export function IdentityProvider({ children }: { children: ReactNode }) {
  // Settings read before the mount give the first render its content, not an empty frame first.
  const [setup, setSetup] = useState<{ config: IdentityConfig; client: IdentityClient } | null>(() => {
    const config = identityConfigIfRead();
    return config && { config, client: createIdentity(config) };
  });
  useEffect(() => {
    if (setup) return;
    let live = true;
    identityConfig().then((config) => live && setSetup({ config, client: createIdentity(config) }));
    return () => {
      live = false;
    };
  }, []);
  const hosted = setup?.client instanceof HostedIdentity ? setup.client : null;
  const currentSession = () => hosted?.view.session ?? null;
  const hostedSession = useSyncExternalStore(hosted ? (l) => hosted.subscribe(l) : noHosted, currentSession, currentSession);
  const session = !setup ? null : hosted ? hostedSession : LOCAL_SESSION;
  const value = useMemo(() => ({ config: setup?.config ?? null, client: setup?.client ?? localIdentity, hosted, session }), [setup, hosted, session]);
  return <IdentityContext.Provider value={value}>{children}</IdentityContext.Provider>;
}

/** The backend client with the identity session's token; the offline one without a backend address. */
export function BackendProvider({ children }: { children: ReactNode }) {
  const { config, hosted, session } = useContext(IdentityContext);
  const getToken = useCallback(
    (o: { audience?: string; skipCache?: boolean }) => (hosted ? hosted.getToken(o) : Promise.resolve(null)),
    [hosted],
  );
  const hostedSession = session as HostedSession | null;
  const auth = useBackendTokenBridge(
    { isLoaded: session !== null, isSignedIn: session?.signedIn, organizationId: session?.organizationId ?? null, role: hostedSession?.role ?? null, getToken },
    config?.backendAudience ?? '',
  );
  const client = useMemo(
    () => (config?.backendUrl && hosted ? httpBackendClient(config.backendUrl, auth.fetchAccessToken, http.fetch) : offlineBackend),
    [config, hosted, auth.fetchAccessToken],
  );
  useEffect(() => {
    // End-to-end tests call the backend through the same client the application uses.
    Object.assign(globalThis, { __KORVANEL_BACKEND__: client });
  }, [client]);
  return <BackendContext.Provider value={client}>{children}</BackendContext.Provider>;
}

export const useSession = () => useContext(IdentityContext).session;
export const useHostedIdentity = () => useContext(IdentityContext).hosted;
export const useBackend = () => useContext(BackendContext);

/** The application once an account is signed in; the sign-in screen until then. */
export function SignInGate({ children }: { children: ReactNode }) {
  const { session, hosted } = useContext(IdentityContext);
  if (session === null) return null;
  if (session.signedIn) return <>{children}</>;
  return hosted ? <SignInScreen identity={hosted} /> : null;
}
