/**
 * The normalised form of a variable or sub-item name, so that "[Drywall_Sheets_4x8]" reaches a
 * sub-item named "Drywall Sheets (4x8)" and "[Waste_Percent]" a variable named "Waste %".
 */
export function normalizeVariableName(name: string): string {
  let out = name
    .trim()
    .replaceAll('%', '_Percent')
    .replaceAll('$', '')
    .replace(/[^A-Za-z0-9_]/g, '_')
    .replace(/_+/g, '_');
  if (out.startsWith('_')) out = out.slice(1);
  if (out.endsWith('_')) out = out.slice(0, -1);
  return /^[0-9]/.test(out) ? `_${out}` : out;
}

/** The distinct texts written between square brackets, in order of first appearance. */
export function extractVariableReferences(formula: string): string[] {
  const seen = new Set<string>();
  for (const match of formula.matchAll(/\[([^\]]+)\]/g)) seen.add(match[1]);
  return [...seen];
}

/** The formula with every "[oldName]" written as "[newName]"; "[oldName2]" is left alone. */
export function renameVariableReferences(formula: string, oldName: string, newName: string): string {
  return formula.split(`[${oldName}]`).join(`[${newName}]`);
}
