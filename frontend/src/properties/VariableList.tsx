import type { MarkupProperties } from '../markups/types';
import { newUuid } from '../project/ids';
import { VARIABLE_UNITS } from './unitChoices';
import { useEditCopies } from './editCopies';
import { entriesWithIds } from './listEntries';
import { CopyField, Switch, UnitSelect } from './fields';
import { parsedNumber } from './panelValues';
import { renamedVariablePatch } from './variableEdits';

export interface PanelVariable {
  id: string;
  name: string;
  value: number;
  unit: string;
  showLabel?: boolean;
}

interface VariableCopy {
  name: string;
  value: string;
  unit: string;
  showLabel: boolean;
  startName: string;
}

/** The markup's variables that are records with a name, as the estimate reads them. */
export function panelVariables(p: MarkupProperties): PanelVariable[] {
  return entriesWithIds(p.variables, 'var').filter((v): v is Record<string, unknown> & PanelVariable => typeof v.name === 'string');
}

export function VariableList({ p, write }: { p: MarkupProperties; write: (patch: MarkupProperties) => void }) {
  const variables = panelVariables(p);
  const copies = useEditCopies<VariableCopy>(variables.map((v) => v.id));
  const startEdit = (v: PanelVariable) => copies.open(v.id, { name: v.name, value: String(v.value ?? 0), unit: v.unit ?? '', showLabel: v.showLabel === true, startName: v.name });

  const add = () => {
    const v: PanelVariable = { id: newUuid(), name: 'New_Var', value: 0, unit: '', showLabel: false };
    write({ variables: [...variables, v] });
    startEdit(v);
  };
  const save = (id: string) => {
    const c = copies.copyOf(id);
    if (!c) return;
    const next = variables.map((v) => (v.id === id ? { ...v, name: c.name, value: parsedNumber(c.value, 0), unit: c.unit, showLabel: c.showLabel } : v));
    write(renamedVariablePatch(p, next, c.startName, c.name));
    copies.close(id);
  };

  return (
    <section className="kv-prop-section" data-testid="variable-list">
      <div className="kv-row">
        <h4 className="kv-prop-heading">Variables</h4>
        <button type="button" className="kv-button kv-button-outline" onClick={add}>
          {' Add'}
        </button>
      </div>
      {variables.length === 0 && <p className="kv-hint">No custom variables defined.</p>}
      {variables.map((v) => {
        const c = copies.copyOf(v.id);
        if (!c)
          return (
            <div key={v.id} className="kv-list-row">
              <span className="kv-list-main">
                {v.name} <span className="kv-hint">{`${v.value}${v.unit ? ` ${v.unit}` : ''}`}</span>
              </span>
              <button type="button" className="kv-icon-button" aria-label={v.showLabel ? 'Hide label' : 'Show label'} title={v.showLabel ? 'Hide label' : 'Show label'} onClick={() => write({ variables: variables.map((x) => (x.id === v.id ? { ...x, showLabel: !x.showLabel } : x)) })}>
                {v.showLabel ? '👁' : '◌'}
              </button>
              <button type="button" className="kv-icon-button" aria-label="Edit variable" onClick={() => startEdit(v)}>
                ✎
              </button>
              <button type="button" className="kv-icon-button" aria-label="Delete variable" onClick={() => {
                copies.close(v.id);
                write({ variables: variables.filter((x) => x.id !== v.id) });
              }}>
                ✕
              </button>
            </div>
          );
        return (
          <div key={v.id} className="kv-edit-card" onKeyDown={(e) => e.stopPropagation()}>
            <CopyField label="Variable Name" value={c.name} onChange={(name) => copies.change(v.id, { name })} />
            <CopyField label="Value" type="number" value={c.value} onChange={(value) => copies.change(v.id, { value })} />
            <UnitSelect label="Unit" value={c.unit} units={VARIABLE_UNITS} onChange={(unit) => copies.change(v.id, { unit })} />
            <Switch label="Show label" checked={c.showLabel} onChange={(showLabel) => copies.change(v.id, { showLabel })} />
            <button type="button" className="kv-button kv-button-primary" onClick={() => save(v.id)}>
              {' Save Variable'}
            </button>
          </div>
        );
      })}
    </section>
  );
}
