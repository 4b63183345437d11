// OpenID Connect for a native application: authorization code with PKCE (RFC 7636), the
// loopback redirect (RFC 8252), and ID tokens checked against the issuer's keys. Plain
// functions over an injected fetch; the text of a failure says what went wrong.
export interface Discovery {
  issuer: string;
  authorization_endpoint: string;
  token_endpoint: string;
  jwks_uri: string;
  end_session_endpoint?: string;
}

export interface TokenSet {
  idToken: string;
  accessToken: string;
  refreshToken: string | null;
  /** Milliseconds since the epoch. */
  expiresAt: number;
}

export type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

const enc = new TextEncoder();

export function base64Url(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text: string): Uint8Array<ArrayBuffer> {
  const b64 = text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4);
  return Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
}

export function randomText(bytes = 32): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(bytes)));
}

export async function pkceChallenge(verifier: string): Promise<string> {
  return base64Url(new Uint8Array(await crypto.subtle.digest('SHA-256', enc.encode(verifier))));
}

async function json<T>(res: Response, what: string): Promise<T> {
  const text = await res.text();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error(`${what}: the identity service answered ${res.status} without JSON`);
  }
  if (!res.ok) {
    const e = value as { error?: string; error_description?: string };
    throw new Error(`${what}: ${e.error_description ?? e.error ?? `status ${res.status}`}`);
  }
  return value as T;
}

export async function discover(fetch: Fetch, issuer: string): Promise<Discovery> {
  const d = await json<Discovery>(await fetch(`${issuer}/.well-known/openid-configuration`), 'discovery');
  if (d.issuer !== issuer) throw new Error(`discovery: the service names itself ${d.issuer}, not ${issuer}`);
  for (const key of ['authorization_endpoint', 'token_endpoint', 'jwks_uri'] as const)
    if (typeof d[key] !== 'string') throw new Error(`discovery: no ${key}`);
  return d;
}

export interface AuthorizationRequest {
  clientId: string;
  redirectUri: string;
  codeChallenge: string;
  state: string;
  nonce: string;
  resource?: string;
  /** The organisation to make active; null for the personal account. */
  organization: string | null;
  /** Asks the service to show its sign-up form first. */
  signUp?: boolean;
}

export function authorizationUrl(d: Discovery, r: AuthorizationRequest): string {
  const u = new URL(d.authorization_endpoint);
  const params: Record<string, string | undefined> = {
    response_type: 'code',
    client_id: r.clientId,
    redirect_uri: r.redirectUri,
    scope: 'openid profile email offline_access',
    code_challenge: r.codeChallenge,
    code_challenge_method: 'S256',
    state: r.state,
    nonce: r.nonce,
    resource: r.resource || undefined,
    organization: r.organization ?? '',
    screen_hint: r.signUp ? 'signup' : undefined,
    // A refresh token (offline_access) is only granted with an explicit consent.
    prompt: 'consent',
  };
  for (const [k, v] of Object.entries(params)) if (v !== undefined) u.searchParams.set(k, v);
  return u.href;
}

/** The code of a redirect that answers our request; the provider's own error text otherwise. */
export function codeFromRedirect(url: string, state: string): string {
  const q = new URL(url).searchParams;
  if (q.get('state') !== state) throw new Error('sign-in: the answer does not belong to this sign-in');
  const error = q.get('error');
  if (error) throw new Error(`sign-in: ${q.get('error_description') ?? error}`);
  const code = q.get('code');
  if (!code) throw new Error('sign-in: the answer carries no code');
  return code;
}

interface TokenResponse {
  id_token?: string;
  access_token?: string;
  refresh_token?: string;
  expires_in?: number;
}

async function tokenRequest(fetch: Fetch, d: Discovery, form: Record<string, string>, now: number, previousId?: string): Promise<TokenSet> {
  const res = await fetch(d.token_endpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'application/json' },
    body: new URLSearchParams(form).toString(),
  });
  const t = await json<TokenResponse>(res, 'token');
  const idToken = t.id_token ?? previousId;
  if (!idToken || !t.access_token) throw new Error('token: the answer lacks a token');
  return { idToken, accessToken: t.access_token, refreshToken: t.refresh_token ?? null, expiresAt: now + (t.expires_in ?? 300) * 1000 };
}

export function exchangeCode(fetch: Fetch, d: Discovery, r: { clientId: string; redirectUri: string; code: string; verifier: string; resource?: string }, now = Date.now()): Promise<TokenSet> {
  const form: Record<string, string> = {
    grant_type: 'authorization_code',
    client_id: r.clientId,
    redirect_uri: r.redirectUri,
    code: r.code,
    code_verifier: r.verifier,
  };
  if (r.resource) form.resource = r.resource;
  return tokenRequest(fetch, d, form, now);
}

export function refreshTokens(fetch: Fetch, d: Discovery, r: { clientId: string; refreshToken: string; idToken: string; resource?: string }, now = Date.now()): Promise<TokenSet> {
  const form: Record<string, string> = { grant_type: 'refresh_token', client_id: r.clientId, refresh_token: r.refreshToken };
  if (r.resource) form.resource = r.resource;
  return tokenRequest(fetch, d, form, now, r.idToken);
}

export interface Jwt {
  header: { alg?: string; kid?: string };
  payload: Record<string, unknown>;
  signed: Uint8Array<ArrayBuffer>;
  signature: Uint8Array<ArrayBuffer>;
}

export function decodeJwt(token: string): Jwt {
  const parts = token.split('.');
  if (parts.length !== 3) throw new Error('token: not a JSON web token');
  const part = (i: number) => JSON.parse(new TextDecoder().decode(fromBase64Url(parts[i])));
  return { header: part(0), payload: part(1), signed: new Uint8Array(enc.encode(`${parts[0]}.${parts[1]}`)), signature: fromBase64Url(parts[2]) };
}

const ALGORITHMS: Record<string, { importAs: RsaHashedImportParams | EcKeyImportParams; verifyAs: AlgorithmIdentifier | EcdsaParams }> = {
  RS256: { importAs: { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-256' }, verifyAs: 'RSASSA-PKCS1-v1_5' },
  PS256: { importAs: { name: 'RSA-PSS', hash: 'SHA-256' }, verifyAs: { name: 'RSA-PSS', saltLength: 32 } as AlgorithmIdentifier },
  ES256: { importAs: { name: 'ECDSA', namedCurve: 'P-256' }, verifyAs: { name: 'ECDSA', hash: 'SHA-256' } },
};

/** Checks the signature against the issuer's keys and the claims an ID token must carry. */
export async function verifyIdToken(
  token: string,
  keys: { keys: Array<JsonWebKey & { kid?: string; alg?: string }> },
  expect: { issuer: string; clientId: string; nonce?: string; now?: number },
): Promise<Record<string, unknown>> {
  const jwt = decodeJwt(token);
  const alg = ALGORITHMS[jwt.header.alg ?? ''];
  if (!alg) throw new Error(`token: signature algorithm ${jwt.header.alg} is not accepted`);
  const jwk = keys.keys.find((k) => (jwt.header.kid ? k.kid === jwt.header.kid : true) && (!k.alg || k.alg === jwt.header.alg));
  if (!jwk) throw new Error('token: signed with an unknown key');
  const { kid: _kid, alg: _alg, ...material } = jwk;
  const key = await crypto.subtle.importKey('jwk', material, alg.importAs, false, ['verify']);
  if (!(await crypto.subtle.verify(alg.verifyAs, key, jwt.signature, jwt.signed))) throw new Error('token: bad signature');
  const c = jwt.payload;
  const now = (expect.now ?? Date.now()) / 1000;
  if (c.iss !== expect.issuer) throw new Error('token: from another issuer');
  const aud = Array.isArray(c.aud) ? c.aud : [c.aud];
  if (!aud.includes(expect.clientId)) throw new Error('token: meant for another application');
  if (typeof c.exp !== 'number' || c.exp < now - 60) throw new Error('token: expired');
  if (expect.nonce !== undefined && c.nonce !== expect.nonce) throw new Error('token: does not belong to this sign-in');
  return c;
}
