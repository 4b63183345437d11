import { describe, expect, it } from 'vitest';
import { identityFor, LOCAL_SESSION, offlineBackend } from './identityClient';

describe('identity without a service address', () => {
  it.each([null, undefined, '', '   '])('address %o: one local signed-in user, no organisation, no token', async (address) => {
    const client = identityFor(address);
    expect(client.kind).toBe('local');
    expect(await client.session()).toEqual(LOCAL_SESSION);
    expect(LOCAL_SESSION).toMatchObject({ signedIn: true, organizationId: null, token: null });
  });

  it('an address this build has no client for leaves the user signed out', async () => {
    expect((await identityFor('https://id.example').session()).signedIn).toBe(false);
  });

  it('the offline backend refuses calls with a clear text', async () => {
    await expect(offlineBackend.query('templates.getActiveTemplates')).rejects.toBe(
      'Backend query templates.getActiveTemplates unavailable: no backend address set',
    );
  });
});
