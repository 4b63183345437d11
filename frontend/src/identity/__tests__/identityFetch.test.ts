import { beforeEach, describe, expect, it, vi } from 'vitest';
import { identityFetch, installIdentityFetch, routesToIdentity, type IdentityRouting, type NativeFetch } from '../identityFetch';

const routing: IdentityRouting = {
  identityOrigins: ['https://id.example.com'],
  identityOrigin: 'https://id.example.com',
  productOrigins: ['https://app.korvanel.example', 'https://korvanel.example'],
  pageOrigin: 'app://localhost',
};

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('which requests go to the identity service', () => {
  it.each([
    ['https://id.example.com/.well-known/openid-configuration', true],
    ['https://id.example.com:443/token', true],
    ['https://id.example.com.evil.test/token', false],
    ['https://evil.test/?next=https://id.example.com/', false],
    ['http://id.example.com/token', false],
    ['https://id.example.com:8443/token', false],
    ['/relative/path', false],
  ])('%s → %s', (url, routed) => expect(routesToIdentity(url, routing)).toBe(routed));

  it('string, URL and Request forms are routed alike; other hosts reach the page fetch unchanged', async () => {
    const page = vi.fn(async () => new Response('page'));
    const native = vi.fn<NativeFetch>(async () => new Response('id', { headers: { 'content-type': 'text/plain' } }));
    const target = { fetch: page as unknown as typeof fetch };
    installIdentityFetch(routing, target, native);
    for (const input of ['https://id.example.com/a', new URL('https://id.example.com/b'), new Request('https://id.example.com/c')])
      expect(await (await target.fetch(input)).text()).toBe('id');
    const init = { method: 'POST', body: 'x' };
    expect(await (await target.fetch('https://other.example/api', init)).text()).toBe('page');
    expect(native.mock.calls.map((c) => c[0])).toEqual(['https://id.example.com/a', 'https://id.example.com/b', 'https://id.example.com/c']);
    expect(page).toHaveBeenCalledWith('https://other.example/api', init);
  });
});

describe('identityFetch', () => {
  it('sends the service origin as Origin and Referer, with the request body', async () => {
    const native = vi.fn<NativeFetch>(async () => new Response(null, { status: 204 }));
    await identityFetch('https://id.example.com/token', { method: 'POST', headers: { 'X-A': '1', Origin: 'app://localhost' }, body: new URLSearchParams({ a: 'b' }) }, routing, native);
    const [, sent] = native.mock.calls[0];
    expect(sent).toMatchObject({ method: 'POST', body: 'a=b' });
    expect(sent!.headers).toMatchObject({ origin: 'https://id.example.com', referer: 'https://id.example.com/', 'x-a': '1' });
  });

  it.each([204, 205, 304])('status %i answers without a body', async (status) => {
    const res = await identityFetch('https://id.example.com/x', undefined, routing, async () => new Response(null, { status }));
    expect(res.status).toBe(status);
    expect(res.body).toBeNull();
  });

  it('JSON answers name the page instead of the product web site; images pass byte for byte', async () => {
    const json = JSON.stringify({ home: 'https://app.korvanel.example/x', site: 'https://korvanel.example', other: 'https://id.example.com' });
    const res = await identityFetch('https://id.example.com/env', undefined, routing, async () =>
      new Response(json, { status: 200, headers: { 'content-type': 'application/json; charset=utf-8' } }),
    );
    expect(await res.json()).toEqual({ home: 'app://localhost/x', site: 'app://localhost', other: 'https://id.example.com' });
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255, 1, 2]);
    const img = await identityFetch('https://id.example.com/logo.png', undefined, routing, async () =>
      new Response(png, { headers: { 'content-type': 'image/png' } }),
    );
    expect(new Uint8Array(await img.arrayBuffer())).toEqual(png);
  });

  it('a failed request is raised to the caller', async () => {
    await expect(identityFetch('https://id.example.com/x', undefined, routing, () => Promise.reject('url not allowed'))).rejects.toBe('url not allowed');
  });
});
