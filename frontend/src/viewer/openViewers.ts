// The page viewer windows this window opened and the documents each one draws from: the viewer
// reads them from the native side's open documents, so they stay open while it is there.
const shown = new Map<string, Set<string>>();

/** A viewer window `label` now shows a page of `documentIds`' project. */
export function noteViewer(label: string, documentIds: string[]): void {
  shown.set(label, new Set(documentIds));
}

/** The documents viewers still open draw from; viewers closed since (absent from `liveLabels`) are forgotten. */
export async function viewerDocuments(liveLabels: () => Promise<string[]>): Promise<Set<string>> {
  if (shown.size === 0) return new Set();
  const live = new Set(await liveLabels());
  const ids = new Set<string>();
  for (const [label, documents] of shown) {
    if (!live.has(label)) shown.delete(label);
    else for (const id of documents) ids.add(id);
  }
  return ids;
}
