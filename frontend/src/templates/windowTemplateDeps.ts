// The window's template sources: the library from the front end's own origin, the backend at the
// address the settings hold (none by default), files written through the shell.
import { BACKEND_URL_SETTING } from '../identity/identityClient';
import { fs, http, invoke } from '../shell';
import { httpRemoteTemplates, LIBRARY_URL } from './templateSources';
import type { TemplateDeps } from './templatesSlice';

export const windowTemplateDeps: TemplateDeps = {
  fetchLibrary: () => fetch(LIBRARY_URL),
  remote: httpRemoteTemplates(
    () => invoke<string | null>('get_setting', { key: BACKEND_URL_SETTING }),
    (url, body) => http.fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body }),
  ),
  writeTextFile: (path, text) => fs.writeTextFile(path, text),
};
