// The hosted identity service and backend are reached at addresses that are settings. With no
// identity address set, the application runs as one local user who is always signed in.
export const IDENTITY_URL_SETTING = 'identity_service_url';
export const BACKEND_URL_SETTING = 'backend_url';

export interface Account {
  id: string;
  name: string;
  email: string | null;
}

export interface Session {
  signedIn: boolean;
  account: Account | null;
  organizationId: string | null;
  /** The bearer token the backend accepts; none for the local user. */
  token: string | null;
}

export interface IdentityClient {
  readonly kind: 'local' | 'hosted';
  session(): Promise<Session>;
}

export interface BackendClient {
  query<T>(name: string, args?: Record<string, unknown>): Promise<T>;
  mutation<T>(name: string, args?: Record<string, unknown>): Promise<T>;
}

export const LOCAL_SESSION: Session = {
  signedIn: true,
  account: { id: 'local', name: 'Local user', email: null },
  organizationId: null,
  token: null,
};

export const localIdentity: IdentityClient = { kind: 'local', session: async () => LOCAL_SESSION };

/** A hosted service this build has no client for: signed out, so the gate explains why. */
export function unsupportedHostedIdentity(): IdentityClient {
  return { kind: 'hosted', session: async () => ({ signedIn: false, account: null, organizationId: null, token: null }) };
}

/** Without a backend address every call fails with this text; callers log it and go on. */
export const offlineBackend: BackendClient = {
  query: (name) => Promise.reject(`Backend query ${name} unavailable: no backend address set`),
  mutation: (name) => Promise.reject(`Backend mutation ${name} unavailable: no backend address set`),
};

/** The identity client the settings name; the local user when no address is set. */
export function identityFor(address: string | null | undefined): IdentityClient {
  return address && address.trim() ? unsupportedHostedIdentity() : localIdentity;
}
