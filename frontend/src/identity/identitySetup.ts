// The page's identity, set up once: the settings, the fetch routing of identity requests, and the
// client (the local user, or the hosted service through the system browser).
import { invoke, listen, opener } from '../shell';
import { HostedIdentity } from './hostedIdentity';
import { originOf, readIdentityConfig, type IdentityConfig } from './identityConfig';
import { localIdentity, type IdentityClient } from './identityClient';
import { installIdentityFetch } from './identityFetch';

let configured: Promise<IdentityConfig> | null = null;
let settled: IdentityConfig | null = null;

export function identityConfig(): Promise<IdentityConfig> {
  configured ??= readIdentityConfig(invoke).then((config) => (settled = config));
  return configured;
}

/** The settings once they have been read (the page reads them before it mounts), else null. */
export function identityConfigIfRead(): IdentityConfig | null {
  return settled;
}

/** Before the application mounts: identity requests leave through the native client from then on. */
export async function installIdentityRouting(): Promise<void> {
  const config = await identityConfig();
  const origin = config.issuer ? originOf(config.issuer) : null;
  if (!origin) return;
  installIdentityFetch({ identityOrigins: [origin], identityOrigin: origin, productOrigins: config.productOrigins, pageOrigin: location.origin });
}

interface RedirectMessage {
  url: string;
}

async function listenRedirect(): Promise<{ redirectUri: string; redirect: Promise<string> }> {
  let resolve!: (url: string) => void;
  const redirect = new Promise<string>((r) => (resolve = r));
  const seen: string[] = [];
  let redirectUri: string | null = null;
  // Listening first: the browser may come back before the listener's port is known here.
  const unlisten = await listen<RedirectMessage>('oauth-callback', ({ payload }) => {
    if (typeof payload?.url !== 'string') return;
    if (redirectUri === null) seen.push(payload.url);
    else if (payload.url.startsWith(`${redirectUri}?`)) {
      unlisten();
      resolve(payload.url);
    }
  });
  try {
    ({ redirectUri } = await invoke<{ redirectUri: string }>('plugin:oauth|listen'));
  } catch (e) {
    unlisten();
    throw e;
  }
  const early = seen.find((u) => u.startsWith(`${redirectUri}?`));
  if (early) {
    unlisten();
    resolve(early);
  }
  return { redirectUri: redirectUri!, redirect };
}

export function createIdentity(config: IdentityConfig): IdentityClient {
  if (!config.issuer) return localIdentity;
  return new HostedIdentity(
    { issuer: config.issuer, clientId: config.clientId, audience: config.backendAudience },
    { fetch: (url, init) => globalThis.fetch(url, init), listenRedirect, openBrowser: opener.openUrl, now: Date.now },
  );
}
