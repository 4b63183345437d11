// Debug lines of the finding panels: written only while local storage holds "korvanel:debug" = "1".
export function debugEnabled(): boolean {
  try {
    return globalThis.localStorage?.getItem('korvanel:debug') === '1';
  } catch {
    return false;
  }
}

export function debugLog(message: string, details: Record<string, unknown>): void {
  if (debugEnabled()) console.debug(message, details);
}
