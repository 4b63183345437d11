// The hosted backend over HTTPS through the native client: POST <backend>/api/query and
// /api/mutation with {path, args} and the access token; one retry with a fresh token on 401.
import type { BackendClient } from './identityClient';
import type { FetchAccessToken } from './backendTokenBridge';
import type { NativeFetch } from './identityFetch';

export function httpBackendClient(backendUrl: string, fetchAccessToken: FetchAccessToken, nativeFetch: NativeFetch): BackendClient {
  async function call<T>(kind: 'query' | 'mutation', path: string, args: Record<string, unknown> = {}): Promise<T> {
    for (const forceRefreshToken of [false, true]) {
      const token = await fetchAccessToken({ forceRefreshToken });
      if (!token) throw `Backend ${kind} ${path} refused: not signed in`;
      const res = await nativeFetch(`${backendUrl}/api/${kind}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify({ path, args }),
      });
      if (res.status === 401 && !forceRefreshToken) continue;
      const body = (await res.json().catch(() => ({}))) as { value?: T; error?: string };
      if (!res.ok) throw `Backend ${kind} ${path} failed: ${body.error ?? res.status}`;
      return body.value as T;
    }
    throw `Backend ${kind} ${path} refused: not signed in`;
  }
  return { query: (name, args) => call('query', name, args), mutation: (name, args) => call('mutation', name, args) };
}
