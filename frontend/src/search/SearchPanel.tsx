// The top bar's search field: the page's hits highlighted on the canvas, the index matches
// with their snippets listed under the field.
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { toast } from '../ui/toast';
import { invoke } from '../shell';
import { appStore } from '../store/appStore';
import { noteFocusReturn, returnFocus, type FocusReturn } from '../ui/focusReturn';
import { Icon } from '../ui/icons';
import { searchFocus } from './searchFocus';
import { SearchSession, type SmartSearchMatch } from './searchSession';
import { snippetParts } from './snippetParts';
import './search.css';

export function createAppSearchSession(): SearchSession {
  return new SearchSession({
    invoke,
    context: () => {
      const s = appStore.getState();
      return { project: s.currentProject, pageId: s.currentPageId };
    },
    setCurrentPageId: (id) => appStore.getState().setCurrentPageId(id),
    setHighlights: (hits) => appStore.getState().setSearchHighlights(hits),
    clearHighlights: () => appStore.getState().clearSearchHighlights(),
    frameHit: (hit) => searchFocus.request(hit),
    toast: (message) => toast(message),
  });
}

function Snippet({ text, query }: { text: string; query: string }) {
  return (
    <span className="kv-search-snippet">
      {snippetParts(text, query).map((part, i) => (part.match ? <mark key={i}>{part.text}</mark> : <span key={i}>{part.text}</span>))}
    </span>
  );
}

export function SearchPanel({ open, onClose }: { open: boolean; onClose(): void }) {
  const session = useMemo(createAppSearchSession, []);
  const view = useSyncExternalStore(session.subscribe, () => session.state);
  const field = useRef<HTMLInputElement>(null);
  // Closed, the field gives the keyboard back to what had it before (the page when that has gone).
  const back = useRef<FocusReturn>({ opener: null, menuButton: null });

  // Gone with the project: the highlights go too.
  useEffect(
    () => () => {
      session.close();
      session.dispose();
    },
    [session],
  );
  useEffect(() => {
    if (open) {
      back.current = noteFocusReturn();
      field.current?.focus();
    } else session.close();
  }, [open, session]);
  // A new project or page while the field is open searches again after the pause.
  useEffect(() => {
    if (!open) return;
    return appStore.subscribe((s, prev) => {
      if (s.currentProject?.id !== prev.currentProject?.id || s.currentPageId !== prev.currentPageId) session.contextChanged();
    });
  }, [open, session]);

  if (!open) return null;
  const close = () => {
    session.close();
    onClose();
    returnFocus(back.current);
  };
  const query = view.query.trim();
  return (
    <div className="kv-search" data-testid="search-panel">
      <div className="kv-search-row">
        <Icon name="search" size={16} aria-hidden="true" />
        <input
          ref={field}
          className="kv-search-input"
          placeholder="Search document..."
          aria-label="Search document"
          value={view.query}
          onChange={(e) => session.setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              session.enter(e.shiftKey);
            } else if (e.key === 'Escape') {
              e.preventDefault();
              close();
            }
          }}
        />
        {view.busy ? (
          <span className="kv-search-spinner" role="status" aria-label="Searching" />
        ) : (
          query && (
            <button type="button" className="kv-button kv-button-ghost" onClick={() => void session.run()}>
              Search
            </button>
          )
        )}
        {!view.busy && query && view.total === 0 && view.matches.length === 0 && <span className="kv-search-none">No results</span>}
        {view.total > 0 && (
          <>
            <span className="kv-search-counter" data-testid="search-counter">
              {view.currentIndex + 1} / {view.total}
            </span>
            <button type="button" className="kv-tool-button" aria-label="Previous match" onClick={() => void session.previous()}>
              <Icon name="chevronUp" size={14} />
            </button>
            <button type="button" className="kv-tool-button" aria-label="Next match" onClick={() => void session.next()}>
              <Icon name="chevronDown" size={14} />
            </button>
          </>
        )}
        <span className="kv-search-divider" />
        <button type="button" className="kv-tool-button" aria-label="Close (Esc)" title="Close (Esc)" onClick={close}>
          <Icon name="close" size={14} />
        </button>
      </div>
      {query && view.matches.length > 0 && (
        <ul className="kv-search-matches" data-testid="search-matches">
          {view.matches.map((m: SmartSearchMatch, i) => (
            <li key={`${m.page_index}:${m.char_offset}:${i}`}>
              <button type="button" onClick={() => void session.goToMatch(m)}>
                <span className="kv-search-match-head">
                  #{i + 1} Page {m.page_index + 1}
                </span>
                <Snippet text={m.snippet} query={query} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
