// Variables and sub-items as the panel lists them. Lists from imported templates or other
// programs may lack ids; the estimate prices such entries all the same, so the panel shows them
// too, under an id from their place, which the next write of the list stores.

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The records of a stored list, each with an id: its own text id, else one from its position. */
export function entriesWithIds(list: unknown, prefix: string): (Record<string, unknown> & { id: string })[] {
  if (!Array.isArray(list)) return [];
  const out: (Record<string, unknown> & { id: string })[] = [];
  list.forEach((entry, i) => {
    if (isRecord(entry)) out.push({ ...entry, id: typeof entry.id === 'string' && entry.id !== '' ? entry.id : `${prefix}-${i + 1}` });
  });
  return out;
}
