// The identity session as the backend client's authentication.
import { useRef } from 'react';

export interface IdentityState {
  isLoaded: boolean;
  isSignedIn: boolean | undefined;
  organizationId: string | null;
  role: string | null;
  getToken(options: { audience?: string; skipCache?: boolean }): Promise<string | null>;
}

export type FetchAccessToken = (options: { forceRefreshToken: boolean }) => Promise<string | null>;

export interface BackendAuth {
  isLoading: boolean;
  isAuthenticated: boolean;
  fetchAccessToken: FetchAccessToken;
}

/** A token for `audience`; with forceRefreshToken the identity service's cache is skipped; any failure is null. */
export function makeFetchAccessToken(getToken: IdentityState['getToken'], audience: string): FetchAccessToken {
  return async ({ forceRefreshToken }) => {
    try {
      return await getToken({ audience, skipCache: forceRefreshToken });
    } catch {
      return null;
    }
  };
}

interface BridgeMemo {
  getToken: IdentityState['getToken'];
  audience: string;
  organizationId: string | null;
  role: string | null;
  fetchAccessToken: FetchAccessToken;
}

/**
 * The previous fetchAccessToken while the token source, the active organisation and the role in it
 * stay the same; a new one (so the backend signs in again) when any of them changes.
 */
export function nextTokenBridge(previous: BridgeMemo | null, state: IdentityState, audience: string): BridgeMemo {
  const { getToken, organizationId, role } = state;
  if (previous && previous.getToken === getToken && previous.audience === audience && previous.organizationId === organizationId && previous.role === role)
    return previous;
  return { getToken, audience, organizationId, role, fetchAccessToken: makeFetchAccessToken(getToken, audience) };
}

export function useBackendTokenBridge(state: IdentityState, audience: string): BackendAuth {
  const memo = useRef<BridgeMemo | null>(null);
  memo.current = nextTokenBridge(memo.current, state, audience);
  return { isLoading: !state.isLoaded, isAuthenticated: state.isSignedIn ?? false, fetchAccessToken: memo.current.fetchAccessToken };
}
