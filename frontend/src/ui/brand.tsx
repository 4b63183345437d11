// The Korvanel mark and long logo, drawn inline: an SVG file in an <img> costs the page a
// document of its own to decode before the first frame, and could not use the page's text face.
// Their colours come from the style sheet (app.css), so one drawing serves either theme.

function MarkShapes() {
  return (
    <>
      <rect className="kv-mark-tile" width="32" height="32" rx="7" />
      <path className="kv-mark-stroke" d="M10 8v16M10 16l9-8M13.5 13l6.5 11" strokeWidth="3" fill="none" strokeLinecap="round" strokeLinejoin="round" />
    </>
  );
}

/** The square mark for a dark ground (the icon rail, the sign-in card), in either theme. Without
 * a label it is decoration. */
export function KorvanelMark({ size, label, className }: { size: number; label?: string; className?: string }) {
  const a11y = label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true };
  return (
    <svg className={className ? `kv-mark ${className}` : 'kv-mark'} width={size} height={size} viewBox="0 0 32 32" {...a11y}>
      <MarkShapes />
    </svg>
  );
}

/** The long logo in the theme's colours; its markup is the same in either theme (the first frame's
 * markup is rendered before the theme is known). */
export function KorvanelLogoLong({ label = 'Korvanel', height = 32 }: { label?: string; height?: number }) {
  return (
    <svg className="kv-logo-long" width={(height * 168) / 32} height={height} viewBox="0 0 168 32" role="img" aria-label={label}>
      <MarkShapes />
      <text className="kv-mark-tile" x="42" y="23" fontSize="20" fontWeight="600">
        Korvanel
      </text>
    </svg>
  );
}
