// The panel's inputs. Text and number fields keep what is typed until Enter or leaving the field,
// and sliders until the pointer is released: each edit is one write, one undo step.
import * as Slider from '@radix-ui/react-slider';
import { useEffect, useRef, useState, type ReactNode } from 'react';

/**
 * Typed text not yet written. A field that goes away with text in it (another markup selected
 * while typing) writes it to the markup it was showing, so nothing typed is lost.
 */
export function useDraft(value: string, onCommit: (text: string) => void): [string | null, (d: string | null) => void] {
  const [draft, setDraft] = useState<string | null>(null);
  const latest = useRef({ draft, value, onCommit });
  latest.current = { draft, value, onCommit };
  useEffect(
    () => () => {
      const { draft: left, value: shown, onCommit: write } = latest.current;
      if (left !== null && left !== shown) write(left);
    },
    [],
  );
  const set = (d: string | null) => {
    latest.current.draft = d;
    setDraft(d);
  };
  return [draft, set];
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="kv-prop-section">
      <h4 className="kv-prop-heading">{title}</h4>
      {children}
    </section>
  );
}

/** A field that commits its text on Enter or blur; the shown text follows the store while not focused. */
export function DraftField({ label, value, onCommit, type = 'text', placeholder, min, step, multiline = false }: {
  label: string;
  value: string;
  onCommit: (text: string) => void;
  type?: 'text' | 'number';
  placeholder?: string;
  min?: number;
  step?: number;
  multiline?: boolean;
}) {
  const [draft, setDraft] = useDraft(value, onCommit);
  const commit = () => {
    if (draft !== null && draft !== value) onCommit(draft);
    setDraft(null);
  };
  const shared = {
    'aria-label': label,
    className: 'kv-input',
    value: draft ?? value,
    placeholder,
    onChange: (e: { target: { value: string } }) => setDraft(e.target.value),
    onBlur: commit,
    // Typing never reaches the application's shortcuts.
    onKeyDown: (e: React.KeyboardEvent) => {
      e.stopPropagation();
      if (e.key === 'Enter' && !multiline) commit();
    },
  };
  return (
    <label className="kv-field">
      <span>{label}</span>
      {multiline ? <textarea rows={4} {...shared} /> : <input type={type} min={min} step={step} {...shared} />}
    </label>
  );
}

export function Switch({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="kv-switch">
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

/** A slider that shows its value while dragged and writes once, on release. */
export function SliderField({ label, value, min, max, step, badge, onCommit }: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  badge: (v: number) => string;
  onCommit: (v: number) => void;
}) {
  const [dragging, setDragging] = useState<number | null>(null);
  useEffect(() => setDragging(null), [value]);
  const shown = dragging ?? value;
  return (
    <div className="kv-slider-field">
      <div className="kv-slider-label">
        <span>{label}</span>
        <span className="kv-badge">{badge(shown)}</span>
      </div>
      <Slider.Root
        className="kv-slider"
        aria-label={label}
        min={min}
        max={max}
        step={step}
        value={[shown]}
        onValueChange={([v]) => setDragging(v)}
        onValueCommit={([v]) => onCommit(v)}
      >
        <Slider.Track className="kv-slider-track">
          <Slider.Range className="kv-slider-range" />
        </Slider.Track>
        <Slider.Thumb className="kv-slider-thumb" aria-label={label} />
      </Slider.Root>
    </div>
  );
}

export function ChoiceButtons<T extends string>({ options, value, onChange, label }: {
  options: readonly (readonly [T, string])[];
  value: T | undefined;
  onChange: (v: T) => void;
  label: string;
}) {
  return (
    <div className="kv-choice-buttons" role="group" aria-label={label}>
      {options.map(([v, text]) => (
        <button key={v} type="button" aria-pressed={value === v} className={`kv-button ${value === v ? 'kv-button-primary' : 'kv-button-outline'}`} onClick={() => onChange(v)}>
          {text}
        </button>
      ))}
    </div>
  );
}

export function UnitSelect({ label, value, units, onChange }: { label: string; value: string; units: readonly string[]; onChange: (unit: string) => void }) {
  return (
    <label className="kv-field">
      <span>{label}</span>
      <select className="kv-input" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
        {!units.map((u) => (u === '(none)' ? '' : u)).includes(value) && <option value={value}>{value}</option>}
        {units.map((u) => (
          <option key={u} value={u === '(none)' ? '' : u}>
            {u}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A field of an edit copy: every key press goes to the copy, nothing to the store until it is saved. */
export function CopyField({ label, value, onChange, type = 'text', min, step }: { label: string; value: string; onChange: (text: string) => void; type?: 'text' | 'number'; min?: number; step?: number }) {
  return (
    <label className="kv-field">
      <span>{label}</span>
      <input className="kv-input" aria-label={label} type={type} min={min} step={step} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}
