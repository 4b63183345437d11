import type { ComponentProps } from 'react';
import { Icon } from '../ui/icons';

/** The rail's settings button: the settings menu's trigger, and its stand-in until the menu's code is here. */
export function SettingsButton(props: ComponentProps<'button'>) {
  return (
    <button type="button" className="kv-rail-button" aria-label="Settings" {...props}>
      <Icon name="settings" />
    </button>
  );
}
