import { useTheme } from '../theme/ThemeProvider';
import darkUrl from './logo-long-dark.svg';
import lightUrl from './logo-long-light.svg';

/** The long logo in the theme's colours. */
export function KorvanelLogoLong({ label = 'Korvanel', height = 32 }: { label?: string; height?: number }) {
  const { resolvedTheme } = useTheme();
  return <img src={resolvedTheme === 'dark' ? darkUrl : lightUrl} alt={label} aria-label={label} height={height} />;
}
