import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { isThemeToggleKey, parseTheme, resolveTheme, THEME_KEY, toggledTheme, type ResolvedTheme, type Theme } from './theme';
import { ShortPress } from '../hotkeys/shortPress';

interface ThemeContextValue {
  theme: Theme;
  resolvedTheme: ResolvedTheme;
  setTheme(theme: Theme): void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);
const DARK_QUERY = '(prefers-color-scheme: dark)';

function readStored(fallback: Theme): Theme {
  try {
    return parseTheme(localStorage.getItem(THEME_KEY), fallback);
  } catch {
    return fallback;
  }
}

function store(theme: Theme): void {
  try {
    localStorage.setItem(THEME_KEY, theme);
  } catch {
    // a page without storage keeps the theme for this page only
  }
}

const systemPrefersDark = () => window.matchMedia?.(DARK_QUERY).matches ?? false;

/** Sets the resolved class on the document root. A change from the other theme holds every
 * transition off for two frames; the first theme set has nothing drawn to move from, and adding a
 * style sheet then would only restyle the whole page twice more right after its first frame. */
function applyTheme(resolved: ResolvedTheme, disableTransitions: boolean): void {
  const root = document.documentElement;
  const other = resolved === 'dark' ? 'light' : 'dark';
  let style: HTMLStyleElement | null = null;
  if (disableTransitions && root.classList.contains(other)) {
    style = document.createElement('style');
    style.textContent = '*,*::before,*::after{transition:none!important}';
    document.head.appendChild(style);
  }
  root.classList.remove(other);
  root.classList.add(resolved);
  if (style) requestAnimationFrame(() => requestAnimationFrame(() => style!.remove()));
}

export function ThemeProvider({ children, defaultTheme = 'light', disableTransitionOnChange = true }: { children: ReactNode; defaultTheme?: Theme; disableTransitionOnChange?: boolean }) {
  const [theme, setThemeState] = useState<Theme>(() => readStored(defaultTheme));
  const [prefersDark, setPrefersDark] = useState(systemPrefersDark);
  const resolvedTheme = resolveTheme(theme, prefersDark);

  // Before the frame is painted: the first frame is drawn in the stored theme, not the default one.
  useLayoutEffect(() => applyTheme(resolvedTheme, disableTransitionOnChange), [resolvedTheme, disableTransitionOnChange]);

  useEffect(() => {
    const query = window.matchMedia?.(DARK_QUERY);
    if (!query) return;
    const changed = () => setPrefersDark(query.matches);
    query.addEventListener('change', changed);
    return () => query.removeEventListener('change', changed);
  }, []);

  const setTheme = useCallback((next: Theme) => {
    store(next);
    setThemeState(next);
  }, []);

  useEffect(() => {
    // D also pans the view while held: only a tap switches the theme.
    const tap = new ShortPress('d');
    const onKey = (e: KeyboardEvent) => tap.down(e, isThemeToggleKey(e, e.target));
    const onKeyUp = (e: KeyboardEvent) => {
      if (tap.up(e)) setThemeState((current) => {
        const next = toggledTheme(current, systemPrefersDark());
        store(next);
        return next;
      });
    };
    // Another page sharing this storage changed the theme.
    const onStorage = (e: StorageEvent) => {
      if (e.key === THEME_KEY) setThemeState(parseTheme(e.newValue, defaultTheme));
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('storage', onStorage);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('storage', onStorage);
    };
  }, [defaultTheme]);

  const value = useMemo(() => ({ theme, resolvedTheme, setTheme }), [theme, resolvedTheme, setTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within a ThemeProvider');
  return value;
}
