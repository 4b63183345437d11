import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { authorizationUrl, base64Url, codeFromRedirect, pkceChallenge, verifyIdToken, type Discovery } from '../oidc';

const b64 = (v: unknown) => Buffer.from(JSON.stringify(v)).toString('base64url');

function keyPair(kind: 'ec' | 'rsa') {
  const pair = kind === 'ec' ? generateKeyPairSync('ec', { namedCurve: 'P-256' }) : generateKeyPairSync('rsa', { modulusLength: 2048 });
  const alg = kind === 'ec' ? 'ES256' : 'RS256';
  const jwk = { ...pair.publicKey.export({ format: 'jwk' }), kid: `${kind}-1`, alg };
  const token = (claims: Record<string, unknown>, header: Record<string, unknown> = {}) => {
    const h = b64({ alg, kid: jwk.kid, ...header });
    const p = b64(claims);
    const s = sign('sha256', Buffer.from(`${h}.${p}`), kind === 'ec' ? { key: pair.privateKey, dsaEncoding: 'ieee-p1363' } : pair.privateKey);
    return `${h}.${p}.${s.toString('base64url')}`;
  };
  return { jwks: { keys: [jwk] }, token };
}

const NOW = 1_800_000_000_000;
const good = { iss: 'https://id.example', aud: 'app', exp: NOW / 1000 + 300, nonce: 'n1', sub: 'alice' };
const expect_ = { issuer: 'https://id.example', clientId: 'app', nonce: 'n1', now: NOW };

describe('ID tokens', () => {
  it.each(['ec', 'rsa'] as const)('a %s-signed token with the right claims is accepted', async (kind) => {
    const k = keyPair(kind);
    expect(await verifyIdToken(k.token(good), k.jwks, expect_)).toMatchObject({ sub: 'alice' });
  });

  it.each([
    ['another issuer', { ...good, iss: 'https://evil.example' }, {}, 'from another issuer'],
    ['another application', { ...good, aud: ['other'] }, {}, 'meant for another application'],
    ['expired', { ...good, exp: NOW / 1000 - 3600 }, {}, 'expired'],
    ['another sign-in', { ...good, nonce: 'n2' }, {}, 'does not belong to this sign-in'],
    ['an unknown key', good, { kid: 'nope' }, 'unknown key'],
    ['no signature algorithm', good, { alg: 'none' }, 'is not accepted'],
  ])('refused: %s', async (_name, claims, header, error) => {
    const k = keyPair('ec');
    await expect(verifyIdToken(k.token(claims, header), k.jwks, expect_)).rejects.toThrow(error);
  });

  it('a token whose claims were changed after signing is refused', async () => {
    const k = keyPair('rsa');
    const [h, , s] = k.token(good).split('.');
    await expect(verifyIdToken(`${h}.${b64({ ...good, sub: 'mallory' })}.${s}`, k.jwks, expect_)).rejects.toThrow('bad signature');
  });
});

describe('the authorization request and its answer', () => {
  const d: Discovery = { issuer: 'https://id.example', authorization_endpoint: 'https://id.example/auth', token_endpoint: 'https://id.example/token', jwks_uri: 'https://id.example/jwks' };

  it('carries PKCE (S256), state, nonce, the backend resource and the organisation', async () => {
    const verifier = 'v'.repeat(43);
    const challenge = await pkceChallenge(verifier);
    expect(challenge).toBe(base64Url(new Uint8Array(createHash('sha256').update(verifier).digest())));
    const q = new URL(authorizationUrl(d, { clientId: 'app', redirectUri: 'http://127.0.0.1:5000/callback', codeChallenge: challenge, state: 's', nonce: 'n', resource: 'https://api.example', organization: null })).searchParams;
    expect(Object.fromEntries(q)).toMatchObject({
      response_type: 'code', client_id: 'app', redirect_uri: 'http://127.0.0.1:5000/callback', code_challenge: challenge,
      code_challenge_method: 'S256', state: 's', nonce: 'n', resource: 'https://api.example', organization: '', prompt: 'consent',
    });
    expect(q.get('scope')).toContain('openid');
  });

  it.each([
    ['http://127.0.0.1:1/callback?code=c1&state=s', 'c1'],
    ['http://127.0.0.1:1/callback?code=c1&state=other', 'does not belong to this sign-in'],
    ['http://127.0.0.1:1/callback?error=access_denied&error_description=User%20cancelled&state=s', 'User cancelled'],
    ['http://127.0.0.1:1/callback?state=s', 'carries no code'],
  ])('%s → %s', (url, outcome) => {
    if (outcome === 'c1') expect(codeFromRedirect(url, 's')).toBe('c1');
    else expect(() => codeFromRedirect(url, 's')).toThrow(outcome);
  });
});
