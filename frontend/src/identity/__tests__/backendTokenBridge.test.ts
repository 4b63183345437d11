import { describe, expect, it, vi } from 'vitest';
import { makeFetchAccessToken, nextTokenBridge, type IdentityState } from '../backendTokenBridge';

const state = (change: Partial<IdentityState> = {}): IdentityState => ({
  isLoaded: true,
  isSignedIn: true,
  organizationId: 'acme',
  role: 'admin',
  getToken: async () => 'tok',
  ...change,
});

describe('backend token bridge', () => {
  it('asks for the backend audience, skips the cache only when forced, and turns failures into null', async () => {
    const getToken = vi.fn(async () => 'tok');
    const f = makeFetchAccessToken(getToken, 'https://api.example');
    expect(await f({ forceRefreshToken: false })).toBe('tok');
    expect(await f({ forceRefreshToken: true })).toBe('tok');
    expect(getToken.mock.calls).toEqual([[{ audience: 'https://api.example', skipCache: false }], [{ audience: 'https://api.example', skipCache: true }]]);
    expect(await makeFetchAccessToken(() => Promise.reject(new Error('offline')), 'a')({ forceRefreshToken: false })).toBeNull();
  });

  it('keeps its function while nothing changes and makes a new one on an organisation or role change', () => {
    const s = state();
    const first = nextTokenBridge(null, s, 'aud');
    expect(nextTokenBridge(first, { ...s, isLoaded: true }, 'aud').fetchAccessToken).toBe(first.fetchAccessToken);
    for (const change of [{ organizationId: 'beta' }, { organizationId: null }, { role: 'member' }])
      expect(nextTokenBridge(first, { ...s, ...change }, 'aud').fetchAccessToken).not.toBe(first.fetchAccessToken);
    expect(nextTokenBridge(first, s, 'other').fetchAccessToken).not.toBe(first.fetchAccessToken);
  });
});
