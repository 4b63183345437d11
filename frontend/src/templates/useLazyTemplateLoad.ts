import { useEffect } from 'react';
import { appStore } from '../store/appStore';

/** Loads the templates when a view that lists them opens with none loaded and no load running. */
export function useLazyTemplateLoad() {
  useEffect(() => {
    const s = appStore.getState();
    if (s.templates.length === 0 && !s.isLoadingTemplates) void s.loadTemplates();
  }, []);
}
