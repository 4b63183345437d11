// Names of the in-app store's files. Project ids become file names, so only ids that are one plain
// file-name component (and not the index's own name) get a path.

export const PROJECTS_DIR = 'projects';
export const INDEX_FILE = `${PROJECTS_DIR}/index.json`;

const SAFE_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$/;

export function isSafeProjectId(id: unknown): id is string {
  return typeof id === 'string' && SAFE_ID.test(id) && id.toLowerCase() !== 'index';
}

/** "projects/<id>.json", or null for an id that is not safe as a file name. */
export function projectFilePath(id: unknown): string | null {
  return isSafeProjectId(id) ? `${PROJECTS_DIR}/${id}.json` : null;
}

export const tmpOf = (path: string) => `${path}.tmp`;
export const bakOf = (path: string) => `${path}.bak`;
