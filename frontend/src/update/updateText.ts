// What the update flow shows: the critical marker, the notes and the download figures.
export const CRITICAL_MARKER = '[CRITICAL]';
const MB = 1_048_576;

export interface DownloadProgress {
  downloaded: number;
  total: number;
}

export function isCriticalNotes(body: string | undefined | null): boolean {
  return (body ?? '').startsWith(CRITICAL_MARKER);
}

/** The notes without a leading marker and the blanks after it; other notes unchanged. */
export function shownNotes(body: string | undefined | null): string {
  const text = body ?? '';
  return isCriticalNotes(text) ? text.slice(CRITICAL_MARKER.length).replace(/^\s+/, '') : text;
}

export function downloadPercent({ downloaded, total }: DownloadProgress): number {
  return total > 0 ? Math.round((downloaded / total) * 100) : 0;
}

export function downloadSizes({ downloaded, total }: DownloadProgress): string {
  return total > 0 ? `${Math.round(downloaded / MB)}MB / ${Math.round(total / MB)}MB` : '…';
}
