import { PALETTE } from './panelValues';

/** Nine swatches and the system colour chooser, marked while the colour is none of the nine. */
export function ColorPalette({ value, onChange }: { value: string; onChange: (color: string) => void }) {
  const custom = !(PALETTE as readonly string[]).includes(value.toLowerCase());
  return (
    <div className="kv-palette" role="group" aria-label="Color">
      {PALETTE.map((c) => (
        <button key={c} type="button" aria-label={c} aria-pressed={value.toLowerCase() === c} className="kv-swatch-button" style={{ background: c }} onClick={() => onChange(c)} />
      ))}
      <label className={`kv-swatch-button kv-swatch-custom ${custom ? 'kv-chosen' : ''}`} aria-label="Custom color">
        <input type="color" value={/^#[0-9a-f]{6}$/i.test(value) ? value : '#000000'} onChange={(e) => onChange(e.target.value)} />
      </label>
    </div>
  );
}
