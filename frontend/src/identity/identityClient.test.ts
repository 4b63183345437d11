import { describe, expect, it } from 'vitest';
import { LOCAL_SESSION, localIdentity, offlineBackend } from './identityClient';
import { readIdentityConfig } from './identityConfig';
import { createIdentity } from './identitySetup';

const settings = (values: Record<string, string | null>) => readIdentityConfig(async <T,>(_c: string, args?: Record<string, unknown>) => (values[String(args?.key)] ?? null) as T);

describe('identity without a service address', () => {
  it.each([null, '', '   '])('address %o: one local signed-in user, no organisation, no token', async (address) => {
    const client = createIdentity(await settings({ identity_service_url: address }));
    expect(client).toBe(localIdentity);
    expect(await client.session()).toEqual(LOCAL_SESSION);
    expect(LOCAL_SESSION).toMatchObject({ signedIn: true, organizationId: null, token: null });
  });

  it('an address gives the hosted client, signed out until a sign-in', async () => {
    const client = createIdentity(await settings({ identity_service_url: 'https://id.example/', identity_client_id: 'app' }));
    expect(client.kind).toBe('hosted');
    expect((await client.session()).signedIn).toBe(false);
  });

  it('the offline backend refuses calls with a clear text', async () => {
    await expect(offlineBackend.query('templates.getActiveTemplates')).rejects.toBe(
      'Backend query templates.getActiveTemplates unavailable: no backend address set',
    );
  });
});
