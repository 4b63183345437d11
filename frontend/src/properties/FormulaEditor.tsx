import { useDraft } from './fields';
import { previewFormula, withChip } from './panelValues';

interface NamedValue {
  name: string;
  value?: unknown;
}

/** The formula field with its live result; writes on Enter-free blur, like the other fields. */
export function FormulaEditor({ formula, variables, qty = 10, unit, onChange }: {
  formula: string;
  variables: readonly NamedValue[];
  qty?: number;
  unit: string;
  onChange: (formula: string) => void;
}) {
  const [draft, setDraft] = useDraft(formula, onChange);
  const text = draft ?? formula;
  const preview = previewFormula(text, variables, qty);
  const shown = preview.result === null ? '' : `${preview.result.toFixed(2)} ${unit}`;
  const commit = (next: string) => {
    if (next !== formula) onChange(next);
    setDraft(null);
  };
  return (
    <section className="kv-prop-section kv-formula-editor" data-testid="formula-editor">
      <h4 className="kv-prop-heading">Formula</h4>
      {preview.state === 'valid' && (
        <p className="kv-formula-ok" title={`Result = ${shown}`} data-testid="formula-preview">
          ✓ {shown}
        </p>
      )}
      {preview.state === 'invalid' && (
        <p className="kv-formula-error" data-testid="formula-preview">
          ✕ Invalid syntax or unknown variable
        </p>
      )}
      <textarea
        className={`kv-input kv-formula-text ${preview.state === 'invalid' ? 'kv-input-error' : ''}`}
        aria-label="Formula"
        placeholder="e.g. qty * [Height]"
        rows={2}
        value={text}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => commit(text)}
        onKeyDown={(e) => e.stopPropagation()}
      />
      <p className="kv-hint">Qty is the measured value (length, area, etc).</p>
      <div className="kv-chips">
        {['qty', ...variables.map((v) => `[${v.name}]`)].map((chip) => (
          <button key={chip} type="button" className="kv-chip" onMouseDown={(e) => e.preventDefault()} onClick={() => commit(withChip(text, chip))}>
            {chip === 'qty' ? 'qty' : chip.slice(1, -1)}
          </button>
        ))}
      </div>
    </section>
  );
}
