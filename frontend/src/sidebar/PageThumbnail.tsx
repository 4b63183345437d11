// One card of the thumbnail grid. Its small image is asked for only once the card comes near the
// visible part of the list, so opening a long plan set renders only the pages in view.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { schemeUrl } from '../shell';
import { pressable } from '../ui/pressable';
import { plainNumber, withRevision } from '../canvas/routes';
import { warmThumbnail } from './thumbnailWarm';

export const THUMBNAIL_ZOOM = 0.15;
/** Cards this close to the visible area load. */
export const LOAD_MARGIN_PX = 200;

export function thumbnailRoute(pdfId: string, pageIndex: number): string {
  return `/page/${pdfId}/${pageIndex}.png?zoom=${plainNumber(THUMBNAIL_ZOOM)}`;
}

/** The stored thumbnail of the page as a data URL, else the page-image route with the document's revision. */
export function thumbnailSource(pdfId: string, pageIndex: number, stored: readonly string[] | undefined, revision = 0): string {
  const png = stored?.[pageIndex];
  if (png) return `data:image/png;base64,${png}`;
  return schemeUrl(withRevision(thumbnailRoute(pdfId, pageIndex), revision));
}

interface Props {
  pdfId: string;
  pageIndex: number;
  name: string;
  current: boolean;
  marked: boolean;
  stored: readonly string[] | undefined;
  revision: number;
  onSelect(): void;
  onMenu(e: MouseEvent): void;
  onDelete(): void;
}

export function PageThumbnail({ pdfId, pageIndex, name, current, marked, stored, revision, onSelect, onMenu, onDelete }: Props) {
  const card = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const src = thumbnailSource(pdfId, pageIndex, stored, revision);
  // A failure belongs to its source: the document opened again may answer.
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  const failed = failedSrc === src;
  // A page-image route is asked for once its image has been warmed off the window's thread.
  const needsWarm = !stored?.[pageIndex];
  const [warmedSrc, setWarmedSrc] = useState<string | null>(null);
  useEffect(() => {
    if (!near || !needsWarm) return;
    let live = true;
    void warmThumbnail(pdfId, pageIndex, THUMBNAIL_ZOOM).then(() => {
      if (live) setWarmedSrc(src);
    });
    return () => {
      live = false;
    };
  }, [near, needsWarm, pdfId, pageIndex, src]);
  const ready = near && !failed && (!needsWarm || warmedSrc === src);
  useEffect(() => {
    const el = card.current;
    if (!el || typeof IntersectionObserver === 'undefined') return setNear(true);
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setNear(true);
          observer.disconnect();
        }
      },
      // The list's own scroll area is the root: a margin around the window would be clipped by it.
      { root: el.closest('.kv-sidebar-content'), rootMargin: `${LOAD_MARGIN_PX}px` },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return (
    <div
      ref={card}
      className="kv-thumb-card"
      data-current={current ? '1' : undefined}
      data-testid={`page-thumb-${pdfId}:${pageIndex}`}
      title={name}
      aria-current={current ? 'page' : undefined}
      {...pressable(onSelect)}
      onContextMenu={onMenu}
    >
      <div className="kv-thumb-frame">{ready && <img src={src} alt={name} loading="lazy" decoding="async" onError={() => setFailedSrc(src)} />}</div>
      <span className="kv-thumb-badge">{pageIndex + 1}</span>
      {marked && <span className="kv-thumb-mark" aria-label="Has takeoffs" />}
      <button
        type="button"
        className="kv-thumb-delete"
        aria-label="Delete page"
        onClick={(e) => {
          e.stopPropagation();
          onDelete();
        }}
      >
        ×
      </button>
    </div>
  );
}
