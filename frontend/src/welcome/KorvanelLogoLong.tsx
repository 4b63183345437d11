import darkUrl from './logo-long-dark.svg';
import lightUrl from './logo-long-light.svg';

/** The long logo in the theme's colours. Both are drawn and the theme's style shows one, so the
 * markup is the same in either theme (the first frame's markup is rendered before it is known). */
export function KorvanelLogoLong({ label = 'Korvanel', height = 32 }: { label?: string; height?: number }) {
  return (
    <>
      <img className="kv-light-only" src={lightUrl} alt={label} aria-label={label} height={height} />
      <img className="kv-dark-only" src={darkUrl} alt={label} aria-label={label} height={height} />
    </>
  );
}
