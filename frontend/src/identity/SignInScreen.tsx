// The sign-in screen: a modal that cannot be closed until an account is signed in. The forms are
// the identity service's own, in the system browser; the page waits for its redirect.
import * as Dialog from '@radix-ui/react-dialog';
import { useState, useSyncExternalStore } from 'react';
import { markReady } from '../shell';
import { useAfterFirstPaint } from '../ui/afterNextPaint';
import { KorvanelMark } from '../ui/brand';
import { Button } from '../ui/Button';
import type { HostedIdentity } from './hostedIdentity';
import './signin.css';

/** While the identity service's form is open in the system browser. */
export function WaitingForBrowser({ url }: { url: string | null }) {
  return (
    <div className="kv-signin-waiting">
      <p>Finish in your browser; this window continues by itself.</p>
      <p>If your browser did not open, open this address:</p>
      <code className="kv-signin-url" data-testid="sign-in-url">{url}</code>
    </div>
  );
}

export function SignInScreen({ identity }: { identity: HostedIdentity }) {
  const [mode, setMode] = useState<'sign-in' | 'sign-up'>('sign-in');
  const view = useSyncExternalStore(
    (l) => identity.subscribe(l),
    () => identity.view,
  );
  const waiting = view.status === 'waiting';
  // The browser's redirect arrives as an event, and the native side holds events until the page is
  // ready; it is told so once this screen's first frame is painted.
  useAfterFirstPaint(() => void markReady().catch((e) => console.warn('[Events] ready signal failed:', e)));
  const keep = (e: Event) => e.preventDefault();
  return (
    <Dialog.Root open>
      <Dialog.Portal>
        <Dialog.Overlay className="kv-dialog-overlay" />
        <Dialog.Content className="kv-dialog kv-signin" data-testid="sign-in" onEscapeKeyDown={keep} onPointerDownOutside={keep} onInteractOutside={keep} aria-describedby={undefined}>
          <Dialog.Title className="kv-sr-only">Authentication</Dialog.Title>
          <div className="kv-signin-card">
            <div className="kv-signin-brand">
              <KorvanelMark size={28} />
              <span>Korvanel</span>
            </div>
            <h2>{mode === 'sign-in' ? 'Sign in' : 'Create your account'}</h2>
            {waiting ? (
              <WaitingForBrowser url={view.signInUrl} />
            ) : (
              <Button variant="primary" onClick={() => void identity.signIn(mode)}>
                {mode === 'sign-in' ? 'Sign in with your browser' : 'Sign up with your browser'}
              </Button>
            )}
            {view.error && !waiting && <p className="kv-signin-error" role="alert">{view.error}</p>}
          </div>
          <div className="kv-signin-footer">
            {mode === 'sign-in' ? "Don't have an account? " : 'Already have an account? '}
            <button type="button" className="kv-link-button" onClick={() => setMode(mode === 'sign-in' ? 'sign-up' : 'sign-in')}>
              {mode === 'sign-in' ? 'Sign up' : 'Login'}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
