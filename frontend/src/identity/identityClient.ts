// The hosted identity service and backend are reached at addresses that are settings. With no
// identity address set, the application runs as one local user who is always signed in.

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

/** Without a backend address every call fails with this text; callers log it and go on. */
export const offlineBackend: BackendClient = {
  query: (name) => Promise.reject(`Backend query ${name} unavailable: no backend address set`),
  mutation: (name) => Promise.reject(`Backend mutation ${name} unavailable: no backend address set`),
};
