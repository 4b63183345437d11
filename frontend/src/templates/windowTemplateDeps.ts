// The window's template sources: the library from the front end's own origin, shared templates
// through the window's backend client (none without a backend address), files written through
// the shell.
import { offlineBackend, type BackendClient } from '../identity/identityClient';
import { useBackend } from '../identity/IdentityProvider';
import { fs } from '../shell';
import { backendTemplateSource, LIBRARY_URL } from './templateSources';
import type { TemplateDeps } from './templatesSlice';

let backend: BackendClient = offlineBackend;

/**
 * Hands the window's backend client to the template sources; used inside the backend provider.
 * Set while rendering, so that views below that load templates in their first effects see it.
 */
export function useTemplateBackend(): void {
  backend = useBackend();
}

export const windowTemplateDeps: TemplateDeps = {
  fetchLibrary: () => fetch(LIBRARY_URL),
  remote: backendTemplateSource(() => backend),
  writeTextFile: (path, text) => fs.writeTextFile(path, text),
};
