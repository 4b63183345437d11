// The hosted services' settings, read once per page from the native settings store.
export const IDENTITY_URL_SETTING = 'identity_service_url';
export const IDENTITY_CLIENT_ID_SETTING = 'identity_client_id';
export const BACKEND_URL_SETTING = 'backend_url';
export const BACKEND_AUDIENCE_SETTING = 'backend_token_audience';
/** Blank-separated https origins of the product's web site, rewritten to the page's origin in identity answers. */
export const PRODUCT_ORIGINS_SETTING = 'product_web_origins';

export interface IdentityConfig {
  /** The OpenID Connect issuer; null runs the application as the one local user. */
  issuer: string | null;
  clientId: string;
  backendUrl: string | null;
  /** The audience of the backend's access tokens (the resource asked for at sign-in). */
  backendAudience: string;
  productOrigins: string[];
}

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

export async function readIdentityConfig(invoke: Invoke): Promise<IdentityConfig> {
  const read = (key: string) =>
    invoke<string | null>('get_setting', { key }).then(
      (v) => (typeof v === 'string' && v.trim() ? v.trim() : null),
      (e) => {
        console.warn(`[Identity] Could not read the setting ${key}:`, e);
        return null;
      },
    );
  const [issuer, clientId, backendUrl, audience, origins] = await Promise.all(
    [IDENTITY_URL_SETTING, IDENTITY_CLIENT_ID_SETTING, BACKEND_URL_SETTING, BACKEND_AUDIENCE_SETTING, PRODUCT_ORIGINS_SETTING].map(read),
  );
  return {
    issuer: issuer ? issuer.replace(/\/+$/, '') : null,
    clientId: clientId ?? 'korvanel-desktop',
    backendUrl: backendUrl ? backendUrl.replace(/\/+$/, '') : null,
    backendAudience: audience ?? backendUrl ?? '',
    productOrigins: (origins ?? '').split(/\s+/).filter(Boolean),
  };
}

/** The origin of an address ("scheme://host[:port]"), or null for text that is not a URL. */
export function originOf(address: string): string | null {
  try {
    const u = new URL(address);
    return u.protocol === 'https:' || u.protocol === 'http:' ? u.origin : null;
  } catch {
    return null;
  }
}
