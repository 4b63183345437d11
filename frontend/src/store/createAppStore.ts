import { createStore, type StoreApi } from 'zustand/vanilla';
import { createFindingSlice } from './findingSlice';
import { createEditActions } from './editActions';
import { createMarkupSlice } from './markupSlice';
import { createPricingSlice } from './pricingSlice';
import { createProjectSlice } from './projectSlice';
import { createTemplatesSlice } from '../templates/templatesSlice';
import { createEstimatesSlice } from '../estimates/estimatesSlice';
import type { AppState, StoreDeps } from './types';
import { createUiSlice } from './uiSlice';

export type AppStore = StoreApi<AppState>;

/** The window's state store from its three slices, working through the given dependencies. */
export function createAppStore(deps: StoreDeps): AppStore {
  const store = createStore<AppState>()((set, get) => ({
    ...createProjectSlice(set, get, deps),
    ...createMarkupSlice(set, get, deps),
    ...createUiSlice(set, get, deps),
    ...createFindingSlice(set, get),
    ...createEditActions(set, get, deps),
    ...createPricingSlice(set, get),
    ...createTemplatesSlice(set, get, deps),
    ...createEstimatesSlice(set, get, deps),
  }));
  // A project left behind takes its PDFs' OCR and its open documents with it:
  // the next one's OCR would wait behind it, and the documents hold memory all day.
  store.subscribe((state, before) => {
    if (state.currentProject?.id === before.currentProject?.id) return;
    state.stopIngestionsElsewhere();
    if (before.currentProject) void state.closeDocumentsOf(before.currentProject);
  });
  return store;
}
