// Stand-ins of the hosted services on 127.0.0.1 for the sign-in tests: an OpenID Connect provider
// (oidc-provider, two users in two organisations, JWT access tokens for the backend) and a backend
// that records the calls it accepted with the token's claims.
import crypto from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import Provider from "oidc-provider";

export const CLIENT_ID = "korvanel-desktop";

export const ORGANIZATIONS = {
  acme: { id: "acme", name: "Acme Builders", members: 2 },
  beta: { id: "beta", name: "Beta Estimating", members: 1 },
};
const USERS = {
  alice: { name: "Alice Mason", email: "alice@example.test", orgs: { acme: "admin", beta: "member" } },
  bob: { name: "Bob Carpenter", email: "bob@example.test", orgs: { acme: "member" } },
};

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

/** The backend: POST /api/query and /api/mutation with a bearer token the provider signed for it. */
export async function startBackend(issuerRef) {
  const calls = [];
  const server = http.createServer(async (req, res) => {
    let body = "";
    for await (const chunk of req) body += chunk;
    const answer = (status, value) => res.writeHead(status, { "Content-Type": "application/json" }).end(JSON.stringify(value));
    const token = (req.headers.authorization ?? "").replace(/^Bearer /, "");
    try {
      const [h, p, s] = token.split(".");
      const header = JSON.parse(Buffer.from(h, "base64url"));
      const claims = JSON.parse(Buffer.from(p, "base64url"));
      const jwks = await (await fetch(`${issuerRef.issuer}/jwks`)).json();
      const jwk = jwks.keys.find((k) => k.kid === header.kid);
      const ok = jwk && crypto.verify("sha256", Buffer.from(`${h}.${p}`), crypto.createPublicKey({ key: jwk, format: "jwk" }), Buffer.from(s, "base64url"));
      if (!ok || claims.iss !== issuerRef.issuer || claims.aud !== issuerRef.audience || claims.exp * 1000 < Date.now()) return answer(401, { error: "unauthenticated" });
      const call = JSON.parse(body);
      calls.push({ route: req.url, path: call.path, args: call.args, sub: claims.sub, org_id: claims.org_id ?? null });
      answer(200, { value: null });
    } catch {
      answer(401, { error: "unauthenticated" });
    }
  });
  const port = await listen(server);
  return { url: `http://127.0.0.1:${port}`, calls, close: () => server.close() };
}

/** The provider at http://127.0.0.1:<port>; logins are "alice" and "bob" with any password. */
export async function startProvider(audience) {
  const server = http.createServer();
  const port = await listen(server);
  const issuer = `http://127.0.0.1:${port}`;
  // The active organisation is the provider's per-user state, chosen by the "organization"
  // parameter of an authorization request (empty: the personal account).
  const active = new Map();
  const memberships = (id) => Object.entries(USERS[id].orgs).map(([org, role]) => ({ ...ORGANIZATIONS[org], role }));
  const provider = new Provider(issuer, {
    clients: [{
      client_id: CLIENT_ID,
      application_type: "native",
      token_endpoint_auth_method: "none",
      redirect_uris: ["http://127.0.0.1/callback"],
      grant_types: ["authorization_code", "refresh_token"],
      response_types: ["code"],
    }],
    pkce: { required: () => true },
    // The application's requests come as if from the service's own origin.
    clientBasedCORS: (_ctx, origin) => origin === issuer,
    extraParams: ["organization", "screen_hint"],
    claims: { openid: ["sub"], profile: ["name", "organizations", "org_id"], email: ["email"] },
    scopes: ["openid", "profile", "email", "offline_access"],
    cookies: { keys: [crypto.randomBytes(16).toString("hex")] },
    features: {
      devInteractions: { enabled: true },
      resourceIndicators: {
        enabled: true,
        defaultResource: () => audience,
        useGrantedResource: () => true,
        getResourceServerInfo: (_ctx, resource) => {
          if (resource !== audience) throw new Error("unknown resource");
          return { scope: "openid profile email offline_access", audience, accessTokenFormat: "jwt", jwt: { sign: { alg: "RS256" } } };
        },
      },
    },
    async findAccount(ctx, id) {
      if (!USERS[id]) return undefined;
      const org = ctx.oidc?.params?.organization;
      if (typeof org === "string" && (ctx.oidc.route === "authorization" || ctx.oidc.route === "resume"))
        active.set(id, USERS[id].orgs[org] ? org : null);
      return {
        accountId: id,
        claims: async () => ({ sub: id, name: USERS[id].name, email: USERS[id].email, organizations: memberships(id), org_id: active.get(id) ?? null }),
      };
    },
    extraTokenClaims: async (_ctx, token) => ({ org_id: active.get(token.accountId) ?? null }),
    ttl: { AccessToken: 600, IdToken: 600, RefreshToken: 3600 },
  });
  provider.proxy = false;
  server.on("request", provider.callback());
  return { issuer, provider, close: () => server.close() };
}

/**
 * Both stand-ins, with the settings that name them written into the application data folder
 * under `dataHome` (the XDG_DATA_HOME of the application under test).
 */
export async function startIdentityServices(dataHome) {
  const audience = { issuer: "", audience: "" };
  const backend = await startBackend(audience);
  const provider = await startProvider(backend.url);
  Object.assign(audience, { issuer: provider.issuer, audience: backend.url });
  const dataDir = path.join(dataHome, "com.korvanel.app");
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(path.join(dataDir, "settings.json"), JSON.stringify({
    identity_service_url: provider.issuer,
    identity_client_id: CLIENT_ID,
    backend_url: backend.url,
    backend_token_audience: backend.url,
  }));
  return { provider, backend };
}
