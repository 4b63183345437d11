// Organisations of the signed-in user: switch the active one, or look at it.
import * as Dialog from '@radix-ui/react-dialog';
import { useState, useSyncExternalStore } from 'react';
import { useAppStore } from '../store/appStore';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';
import { Tip } from '../ui/Tip';
import type { HostedIdentity, HostedSession } from './hostedIdentity';
import { useHostedIdentity } from './IdentityProvider';
import { WaitingForBrowser } from './SignInScreen';
import './signin.css';

export const memberCount = (n: number) => `${n} ${n === 1 ? 'member' : 'members'}`;

const noIdentity = () => () => {};

export function OrganizationDialog() {
  const open = useAppStore((s) => s.showOrganizationModal);
  const setOpen = useAppStore((s) => s.setShowOrganizationModal);
  const identity = useHostedIdentity();
  const [page, setPage] = useState<'switcher' | 'profile'>('switcher');
  const view = useSyncExternalStore(
    identity ? (l) => identity.subscribe(l) : noIdentity,
    () => identity?.view ?? null,
  );
  const session = view?.session ?? null;
  const close = (next: boolean) => {
    setOpen(next);
    if (!next) setPage('switcher');
  };
  const active = session?.organizations.find((o) => o.id === session.organizationId) ?? null;
  return (
    <Dialog.Root open={open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="kv-dialog-overlay" />
        <Dialog.Content className="kv-dialog" data-testid="organization-dialog">
          {page === 'switcher' || !active ? (
            <>
              <Dialog.Title className="kv-dialog-title">Organizations</Dialog.Title>
              <Dialog.Description className="kv-dialog-description">Switch between organizations or create a new one.</Dialog.Description>
              {identity && session ? <Switcher identity={identity} session={session} /> : <p>Working as the local user, without organizations.</p>}
              {view?.status === 'waiting' && <WaitingForBrowser url={view.signInUrl} />}
              {view?.error && <p className="kv-signin-error" role="alert">{view.error}</p>}
              {active && (
                <div className="kv-org-card" data-testid="active-organization">
                  {active.imageUrl ? <img src={active.imageUrl} alt="" width={32} height={32} /> : <Icon name="pages" size={24} />}
                  <div>
                    <div className="kv-org-name">{active.name}</div>
                    <div className="kv-dialog-description">{memberCount(active.members)}</div>
                  </div>
                  <Button onClick={() => setPage('profile')}>Manage</Button>
                </div>
              )}
              {identity && session?.signedIn && (
                <div className="kv-dialog-footer">
                  <Button variant="ghost" onClick={() => identity.signOut()}>
                    Sign out
                  </Button>
                </div>
              )}
            </>
          ) : (
            <>
              <div className="kv-org-profile-head">
                <Tip label="Back to organizations">
                  <button type="button" className="kv-icon-button" aria-label="Back to organizations" onClick={() => setPage('switcher')}>
                    <Icon name="collapse" size={16} />
                  </button>
                </Tip>
                <Dialog.Title className="kv-dialog-title">Manage Organization</Dialog.Title>
              </div>
              <Dialog.Description className="kv-dialog-description">Manage members, invitations, and settings for your organization.</Dialog.Description>
              <dl className="kv-org-profile">
                <dt>Name</dt>
                <dd>{active.name}</dd>
                <dt>Members</dt>
                <dd>{memberCount(active.members)}</dd>
                <dt>Your role</dt>
                <dd>{active.role ?? '—'}</dd>
              </dl>
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function Switcher({ identity, session }: { identity: HostedIdentity; session: HostedSession }) {
  const choices = [{ id: null as string | null, name: 'Personal account' }, ...session.organizations];
  return (
    <ul className="kv-org-list">
      {choices.map((o) => (
        <li key={o.id ?? 'personal'}>
          <button
            type="button"
            className={`kv-org-choice${o.id === session.organizationId ? ' kv-active' : ''}`}
            onClick={() => o.id !== session.organizationId && void identity.switchOrganization(o.id)}
          >
            {o.name}
          </button>
        </li>
      ))}
    </ul>
  );
}
