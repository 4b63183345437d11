// Requests to the identity service leave through the native HTTP client, as if sent from the
// service's own origin; every other request uses the page's fetch unchanged.
import * as http from '../shell/http';
import { originOf } from './identityConfig';

export interface IdentityRouting {
  /** Origins routed through the native client (matched exactly: scheme, host and port). */
  identityOrigins: string[];
  /** The origin the identity service expects its requests from. */
  identityOrigin: string;
  /** Product web origins replaced with `pageOrigin` in JSON answers. */
  productOrigins: string[];
  pageOrigin: string;
}

export type NativeFetch = typeof http.fetch;

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

export function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** Whether `url`'s own origin is an identity origin; a host named only in the query does not count. */
export function routesToIdentity(url: string, routing: Pick<IdentityRouting, 'identityOrigins'>): boolean {
  const origin = originOf(url);
  return origin !== null && routing.identityOrigins.includes(origin);
}

function replaceAll(text: string, from: string, to: string): string {
  return from ? text.split(from).join(to) : text;
}

export async function identityFetch(
  input: RequestInfo | URL,
  init: RequestInit | undefined,
  routing: IdentityRouting,
  nativeFetch: NativeFetch = http.fetch,
): Promise<Response> {
  try {
    const request = input instanceof Request ? input : null;
    const headers = new Headers(init?.headers ?? request?.headers);
    headers.set('Origin', routing.identityOrigin);
    headers.set('Referer', `${routing.identityOrigin}/`);
    const method = init?.method ?? request?.method ?? 'GET';
    let body = '';
    if (init?.body !== undefined && init.body !== null) body = await new Response(init.body).text();
    else if (request && method !== 'GET' && method !== 'HEAD') body = await request.text();
    const received = await nativeFetch(requestUrl(input), { method, headers: Object.fromEntries(headers.entries()), body });
    const meta = { status: received.status, statusText: received.statusText, headers: received.headers };
    if (NULL_BODY_STATUSES.has(received.status)) return new Response(null, meta);
    if ((received.headers.get('content-type') ?? '').includes('application/json')) {
      let text = await received.text();
      for (const origin of routing.productOrigins) text = replaceAll(text, origin, routing.pageOrigin);
      return new Response(text, meta);
    }
    return new Response(await received.arrayBuffer(), meta);
  } catch (error) {
    console.error('[Identity] request failed:', error);
    throw error;
  }
}

/** Replaces the page's fetch once; requests to the identity origins go through `identityFetch`. */
export function installIdentityFetch(routing: IdentityRouting, target: { fetch: typeof fetch } = globalThis, nativeFetch: NativeFetch = http.fetch): void {
  const pageFetch = target.fetch.bind(target);
  target.fetch = (input: RequestInfo | URL, init?: RequestInit) =>
    routesToIdentity(requestUrl(input), routing) ? identityFetch(input, init, routing, nativeFetch) : pageFetch(input, init);
}
