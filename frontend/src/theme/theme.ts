// The colour theme as stored, and how it resolves to the light or dark token set.
import { keyName } from '../hotkeys/keysTaken';

export type Theme = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_KEY = 'theme';
export const DEFAULT_THEME: Theme = 'light';

/** The stored value when it is one of the three; any other value counts as absent. */
export function parseTheme(stored: string | null, fallback: Theme = DEFAULT_THEME): Theme {
  return stored === 'light' || stored === 'dark' || stored === 'system' ? stored : fallback;
}

export function resolveTheme(theme: Theme, systemPrefersDark: boolean): ResolvedTheme {
  if (theme === 'system') return systemPrefersDark ? 'dark' : 'light';
  return theme;
}

/** The theme the D key switches to: the opposite of what is shown now. */
export function toggledTheme(theme: Theme, systemPrefersDark: boolean): Theme {
  return resolveTheme(theme, systemPrefersDark) === 'dark' ? 'light' : 'dark';
}

/** Keys typed into a field, or with a modifier, are not the toggle. */
export function isThemeToggleKey(e: Pick<KeyboardEvent, 'key' | 'metaKey' | 'ctrlKey' | 'altKey' | 'repeat'> & { code?: string }, target: EventTarget | null): boolean {
  if (keyName(e) !== 'D' || e.metaKey || e.ctrlKey || e.altKey || e.repeat) return false;
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return true;
  return !(['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName) || el.isContentEditable);
}
