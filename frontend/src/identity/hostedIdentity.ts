// Sign-in to the hosted identity service through the system browser, with the session held in
// memory only (never in the web view's storage).
import type { Account, IdentityClient, Session } from './identityClient';
import {
  authorizationUrl,
  codeFromRedirect,
  decodeJwt,
  discover,
  exchangeCode,
  pkceChallenge,
  randomText,
  refreshTokens,
  verifyIdToken,
  type Discovery,
  type Fetch,
  type TokenSet,
} from './oidc';

export interface Organization {
  id: string;
  name: string;
  members: number;
  role: string | null;
  imageUrl: string | null;
}

export interface HostedSession extends Session {
  organizations: Organization[];
  role: string | null;
}

export type SignInStatus = 'signed-out' | 'waiting' | 'signed-in';

/** Everything a screen shows of the identity, replaced by every change. */
export interface IdentityView {
  session: HostedSession;
  status: SignInStatus;
  /** The sign-in address while waiting for the browser, for users whose browser did not open. */
  signInUrl: string | null;
  error: string | null;
}

export interface HostedIdentityDeps {
  fetch: Fetch;
  /** Starts the loopback listener; `redirect` resolves with the URL the browser was sent to. */
  listenRedirect(): Promise<{ redirectUri: string; redirect: Promise<string> }>;
  openBrowser(url: string): Promise<void>;
  now(): number;
}

export interface HostedIdentityOptions {
  issuer: string;
  clientId: string;
  audience: string;
}

const SIGNED_OUT: HostedSession = { signedIn: false, account: null, organizationId: null, token: null, organizations: [], role: null };
const EXPIRY_MARGIN_MS = 30_000;

function organizationsOf(claims: Record<string, unknown>): Organization[] {
  const list = Array.isArray(claims.organizations) ? claims.organizations : [];
  return list.flatMap((o) => {
    const r = o as Record<string, unknown>;
    if (typeof r?.id !== 'string' || typeof r.name !== 'string') return [];
    return [{
      id: r.id,
      name: r.name,
      members: typeof r.members === 'number' ? r.members : 0,
      role: typeof r.role === 'string' ? r.role : null,
      imageUrl: typeof r.image_url === 'string' ? r.image_url : null,
    }];
  });
}

export class HostedIdentity implements IdentityClient {
  readonly kind = 'hosted' as const;
  private discovery: Discovery | null = null;
  private tokens: TokenSet | null = null;
  private current: HostedSession = SIGNED_OUT;
  private viewValue: IdentityView = { session: SIGNED_OUT, status: 'signed-out', signInUrl: null, error: null };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly options: HostedIdentityOptions, private readonly deps: HostedIdentityDeps) {}

  get view(): IdentityView {
    return this.viewValue;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async session(): Promise<Session> {
    return this.current;
  }

  /** One round through the browser: the sign-in (or sign-up) form, or a silent switch of organisation. */
  async signIn(mode: 'sign-in' | 'sign-up' = 'sign-in', organization: string | null = this.current.organizationId): Promise<boolean> {
    const previous = this.viewValue.status;
    try {
      this.discovery ??= await discover(this.deps.fetch, this.options.issuer);
      const verifier = randomText();
      const state = randomText(16);
      const nonce = randomText(16);
      const { redirectUri, redirect } = await this.deps.listenRedirect();
      const url = authorizationUrl(this.discovery, {
        clientId: this.options.clientId,
        redirectUri,
        codeChallenge: await pkceChallenge(verifier),
        state,
        nonce,
        resource: this.options.audience,
        organization,
        signUp: mode === 'sign-up',
      });
      this.update({ status: 'waiting', pendingUrl: url, error: null });
      await this.deps.openBrowser(url).catch((e) => console.warn('[Identity] could not open the browser:', e));
      const code = codeFromRedirect(await redirect, state);
      const tokens = await exchangeCode(this.deps.fetch, this.discovery, {
        clientId: this.options.clientId,
        redirectUri,
        code,
        verifier,
        resource: this.options.audience,
      }, this.deps.now());
      await this.accept(tokens, nonce);
      return true;
    } catch (e) {
      console.error('[Identity] sign-in failed:', e);
      this.update({ status: previous === 'signed-in' ? 'signed-in' : 'signed-out', pendingUrl: null, error: e instanceof Error ? e.message : String(e) });
      return false;
    }
  }

  /** Makes another organisation (or none: the personal account) the active one. */
  switchOrganization(id: string | null): Promise<boolean> {
    return this.signIn('sign-in', id);
  }

  signOut(): void {
    this.tokens = null;
    this.current = SIGNED_OUT;
    this.update({ status: 'signed-out', pendingUrl: null, error: null });
  }

  /**
   * The backend's access token: the held one while it is fresh and meant for `audience`,
   * otherwise one from a refresh (always with `skipCache`); null when none can be had.
   */
  async getToken({ audience = this.options.audience, skipCache = false }: { audience?: string; skipCache?: boolean } = {}): Promise<string | null> {
    const held = this.tokens;
    if (!held || !this.discovery) return null;
    if (!skipCache && held.expiresAt - EXPIRY_MARGIN_MS > this.deps.now() && this.audienceOf(held.accessToken).includes(audience)) return held.accessToken;
    if (!held.refreshToken) return null;
    try {
      const tokens = await refreshTokens(this.deps.fetch, this.discovery, {
        clientId: this.options.clientId,
        refreshToken: held.refreshToken,
        idToken: held.idToken,
        resource: audience,
      }, this.deps.now());
      this.tokens = tokens;
      return tokens.accessToken;
    } catch (e) {
      console.warn('[Identity] no backend token:', e);
      return null;
    }
  }

  private audienceOf(token: string): string[] {
    try {
      const aud = decodeJwt(token).payload.aud;
      return Array.isArray(aud) ? aud.map(String) : aud ? [String(aud)] : [];
    } catch {
      return [];
    }
  }

  private async accept(tokens: TokenSet, nonce: string): Promise<void> {
    const keys = await (await this.deps.fetch(this.discovery!.jwks_uri)).json();
    const claims = await verifyIdToken(tokens.idToken, keys, { issuer: this.options.issuer, clientId: this.options.clientId, nonce, now: this.deps.now() });
    const organizations = organizationsOf(claims);
    const organizationId = typeof claims.org_id === 'string' ? claims.org_id : null;
    const account: Account = {
      id: String(claims.sub),
      name: typeof claims.name === 'string' ? claims.name : String(claims.sub),
      email: typeof claims.email === 'string' ? claims.email : null,
    };
    this.tokens = tokens;
    this.current = {
      signedIn: true,
      account,
      organizationId,
      token: null,
      organizations,
      role: organizations.find((o) => o.id === organizationId)?.role ?? null,
    };
    this.update({ status: 'signed-in', pendingUrl: null, error: null });
  }

  private update(change: { status: SignInStatus; pendingUrl: string | null; error: string | null }): void {
    this.viewValue = { session: this.current, status: change.status, signInUrl: change.pendingUrl, error: change.error };
    for (const l of [...this.listeners]) l();
  }
}
