import { renameVariableReferences } from '../formula/names';
import type { MarkupProperties } from '../markups/types';

/**
 * The patch that saves a variable under a new name. References to the old name in the main
 * formula and in every sub-item's formula follow it: a reference left behind would read as 0 and
 * silently zero those quantities.
 */
export function renamedVariablePatch(p: MarkupProperties, variables: unknown[], oldName: string, newName: string): MarkupProperties {
  const patch: MarkupProperties = { variables };
  if (oldName === newName) return patch;
  patch.formula = renameVariableReferences(typeof p.formula === 'string' ? p.formula : '', oldName, newName);
  if (Array.isArray(p.subItems)) {
    patch.subItems = p.subItems.map((s) =>
      typeof s === 'object' && s !== null && typeof (s as { quantityFormula?: unknown }).quantityFormula === 'string'
        ? { ...s, quantityFormula: renameVariableReferences((s as { quantityFormula: string }).quantityFormula, oldName, newName) }
        : s,
    );
  }
  return patch;
}
