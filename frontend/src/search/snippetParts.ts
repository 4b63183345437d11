/** A snippet cut into plain pieces, `match` true on every occurrence of the query. */
export interface SnippetPart {
  text: string;
  match: boolean;
}

/**
 * Every occurrence of the query in the snippet, compared without regard to case and taken
 * literally (no pattern characters). The pieces are shown as text, never parsed as markup.
 */
export function snippetParts(snippet: string, query: string): SnippetPart[] {
  const needle = query.toLowerCase();
  if (!needle) return snippet ? [{ text: snippet, match: false }] : [];
  const hay = snippet.toLowerCase();
  const parts: SnippetPart[] = [];
  let from = 0;
  // Lower-casing keeps the length of almost every string; where it does not, positions would
  // drift, so such a snippet is shown without emphasis.
  if (hay.length !== snippet.length) return [{ text: snippet, match: false }];
  for (let at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + needle.length)) {
    if (at > from) parts.push({ text: snippet.slice(from, at), match: false });
    parts.push({ text: snippet.slice(at, at + needle.length), match: true });
    from = at + needle.length;
  }
  if (from < snippet.length) parts.push({ text: snippet.slice(from), match: false });
  return parts;
}
