// Label objects are cached by the markup id followed by a suffix naming the label.

export const areaLabelKey = (id: string, ring: number) => `${id}-${ring}`;
export const edgeLabelKey = (id: string, ring: number, edge: number) => `${id}-edge-${ring}-${edge}`;
export const lengthLabelKey = (id: string, path: number) => `${id}-len-${path}`;
export const rulerLabelKey = (id: string) => `${id}-ruler`;
export const noteLabelKey = (id: string, path: number) => `${id}-note-${path}`;
export const variablesLabelKey = (id: string) => `${id}-vars`;
export const legendTitleKey = (id: string) => `${id}-title`;
export const legendNamesKey = (id: string) => `${id}-names`;
export const legendValuesKey = (id: string) => `${id}-vals`;

/** True when the key belongs to one of the markups: the id itself or the id and "-". */
export function labelBelongsTo(key: string, ids: ReadonlySet<string>): boolean {
  if (ids.has(key)) return true;
  for (let i = key.indexOf('-'); i !== -1; i = key.indexOf('-', i + 1)) {
    if (ids.has(key.slice(0, i))) return true;
  }
  return false;
}
