import { evaluateFormula } from '../formula/formulaEngine';
import { formatLocaleNumber } from '../estimate/numberText';
import { formulaBindings } from '../estimate/readProperties';
import type { MarkupProperties } from '../markups/types';
import { newUuid } from '../project/ids';
import { useEditCopies } from './editCopies';
import { entriesWithIds } from './listEntries';
import { CopyField, UnitSelect } from './fields';
import { FormulaEditor } from './FormulaEditor';
import { parsedNumber } from './panelValues';
import { SUB_ITEM_UNITS } from './unitChoices';
import { panelVariables } from './VariableList';

interface PanelSubItem {
  id: string;
  name: string;
  quantityFormula: string;
  unit: string;
  unitPrice: number;
}

interface SubItemCopy {
  name: string;
  unitPrice: string;
  unit: string;
  quantityFormula: string;
}

/** The markup's sub-items: every record of the list, as the estimate prices them. */
export function panelSubItems(p: MarkupProperties): PanelSubItem[] {
  return entriesWithIds(p.subItems, 'sub') as (Record<string, unknown> & PanelSubItem)[];
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');
const price = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function SubItemList({ p, qty, write }: { p: MarkupProperties; qty: number; write: (patch: MarkupProperties) => void }) {
  const items = panelSubItems(p);
  const variables = panelVariables(p);
  const copies = useEditCopies<SubItemCopy>(items.map((s) => s.id));
  const startEdit = (s: PanelSubItem) => copies.open(s.id, { name: text(s.name), unitPrice: String(price(s.unitPrice)), unit: text(s.unit), quantityFormula: text(s.quantityFormula) });
  const add = () => {
    const s: PanelSubItem = { id: newUuid(), name: 'New Item', unit: '', unitPrice: 0, quantityFormula: '' };
    write({ subItems: [...items, s] });
    startEdit(s);
  };
  const save = (id: string) => {
    const c = copies.copyOf(id);
    if (!c) return;
    write({ subItems: items.map((s) => (s.id === id ? { ...s, name: c.name, unit: c.unit, quantityFormula: c.quantityFormula, unitPrice: parsedNumber(c.unitPrice, 0) } : s)) });
    copies.close(id);
  };

  return (
    <section className="kv-prop-section" data-testid="sub-item-list">
      <div className="kv-row">
        <h4 className="kv-prop-heading">Sub-Items</h4>
        <button type="button" className="kv-button kv-button-outline" onClick={add}>
          {' Add'}
        </button>
      </div>
      {items.length === 0 && <p className="kv-hint">No sub-items defined.</p>}
      {items.map((s) => {
        const c = copies.copyOf(s.id);
        if (!c) {
          // Earlier sub-items' results are the estimate's business; the preview sees qty and the variables.
          const q = text(s.quantityFormula) === '' ? null : evaluateFormula(s.quantityFormula, formulaBindings(variables, qty));
          const unit = text(s.unit);
          return (
            <div key={s.id} className="kv-list-row kv-sub-item">
              <div className="kv-list-main">
                <div>
                  {text(s.name) || 'New Item'} {q !== null && <span className="kv-hint">{`${formatLocaleNumber(q)} ${unit}`}</span>}
                </div>
                <div className="kv-hint">{`$${price(s.unitPrice).toFixed(2)}${unit ? `/${unit}` : ''}`}</div>
                <code className="kv-formula-small">{text(s.quantityFormula)}</code>
              </div>
              <button type="button" className="kv-icon-button" aria-label="Edit sub-item" onClick={() => startEdit(s)}>
                ✎
              </button>
            </div>
          );
        }
        return (
          <div key={s.id} className="kv-edit-card" onKeyDown={(e) => e.stopPropagation()}>
            <CopyField label="Item Name" value={c.name} onChange={(name) => copies.change(s.id, { name })} />
            <CopyField label="Unit Price ($)" type="number" min={0} step={0.01} value={c.unitPrice} onChange={(unitPrice) => copies.change(s.id, { unitPrice })} />
            <UnitSelect label="Unit" value={c.unit} units={SUB_ITEM_UNITS} onChange={(unit) => copies.change(s.id, { unit })} />
            <span className="kv-field">Quantity Formula</span>
            <FormulaEditor formula={c.quantityFormula} variables={variables} unit={c.unit} onChange={(quantityFormula) => copies.change(s.id, { quantityFormula })} />
            <div className="kv-row">
              <button type="button" className="kv-button kv-button-ghost" onClick={() => {
                copies.close(s.id);
                write({ subItems: items.filter((x) => x.id !== s.id) });
              }}>
                {' Delete'}
              </button>
              <button type="button" className="kv-button kv-button-primary" onClick={() => save(s.id)}>
                {' Save'}
              </button>
            </div>
          </div>
        );
      })}
    </section>
  );
}
