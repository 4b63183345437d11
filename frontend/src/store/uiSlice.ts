import { createCompareActions } from '../compare/compareActions';
import { buildToolDefaults, updateToolDefault, withMeasurementSystem } from '../markups/toolDefaults';
import { calibratePage as calibrated } from '../units/calibration';
import { getPageScale, toolNeedsScale, withPageScale } from '../units/pageScale';
import { applyProjectChange } from './applyProjectChange';
import { AUTO_COUNT_OFF, BATCH_RENAME_OFF } from './findingSlice';
import { loadPreferences, savePreferences, type Preferences } from './preferences';
import type { GetState, SetState, StoreDeps, UiSlice } from './types';

export function createUiSlice(set: SetState, get: GetState, deps: StoreDeps): UiSlice {
  const preferences = loadPreferences(deps.storage);
  const setPreferences = (patch: Partial<Preferences>) => {
    const next = { ...get().preferences, ...patch };
    savePreferences(deps.storage, next);
    set({ preferences: next });
  };

  return {
    activeTool: 'select',
    lastActiveTool: 'select',
    sidebarView: 'tools',
    sidebarCollapsed: false,
    bottomPanelOpen: true,
    showWelcomeModal: false,
    showNewProjectWizard: false,
    showOrganizationModal: false,
    showScaleRequiredWarning: false,
    highlightScaleSelector: false,
    isCalibrating: false,
    calibrationDistance: null,
    pendingNoteId: null,
    preferences,
    toolDefaults: buildToolDefaults(preferences.measurementSystem),
    showExportDialog: false,
    openExportDialog: () => set({ showExportDialog: true }),
    closeExportDialog: () => set({ showExportDialog: false }),

    setActiveTool(tool) {
      const state = get();
      if (toolNeedsScale(tool, state.currentProject, state.currentPageId)) {
        set({ showScaleRequiredWarning: true });
        return;
      }
      set({
        activeTool: tool,
        lastActiveTool: state.activeTool !== 'select' ? state.activeTool : state.lastActiveTool,
        isCutoutMode: false,
        recordingMarkupId: null,
        ...BATCH_RENAME_OFF,
        ...AUTO_COUNT_OFF,
      });
    },
    setSidebarView: (view) => set({ sidebarView: view }),
    toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
    toggleBottomPanel: () => set((s) => ({ bottomPanelOpen: !s.bottomPanelOpen })),
    setShowWelcomeModal: (show) => set({ showWelcomeModal: show }),
    setShowNewProjectWizard: (show) => set({ showNewProjectWizard: show }),
    setShowOrganizationModal: (show) => set({ showOrganizationModal: show }),
    updateToolDefault: (tool, patch) => set((s) => ({ toolDefaults: updateToolDefault(s.toolDefaults, tool, patch) })),

    getPageScale(pageId) {
      const state = get();
      return getPageScale(state.currentProject, pageId, state.preferences.measurementSystem);
    },
    setPageScale(pageId, scale) {
      set((state) => applyProjectChange(state, deps, null, (p) => withPageScale(p, pageId, scale)));
    },
    calibratePage(pageId, distance, length, unit) {
      const project = get().currentProject;
      const next = project && calibrated(project, pageId, distance, length, unit);
      if (next) set((state) => applyProjectChange(state, deps, null, () => next));
    },
    setIsCalibrating: (flag) => set({ isCalibrating: flag }),
    openCalibrationDialog: (distance) => set({ calibrationDistance: distance }),
    closeCalibrationDialog: () => set({ calibrationDistance: null, isCalibrating: false }),
    openNoteDialog: (noteId) => set({ pendingNoteId: noteId }),
    closeNoteDialog: () => set({ pendingNoteId: null }),
    dismissScaleRequiredWarning: () => set({ showScaleRequiredWarning: false }),
    setHighlightScaleSelector: (flag) => set({ highlightScaleSelector: flag }),

    setMeasurementSystem(system) {
      setPreferences({ measurementSystem: system });
      set((s) => ({ toolDefaults: withMeasurementSystem(s.toolDefaults, system) }));
    },
    setPageViewMode: (mode) => setPreferences({ pageViewMode: mode }),
    setThumbnailSize: (size) => setPreferences({ thumbnailSize: size }),
    setShowHelpGuideOnStartup: (show) => setPreferences({ showHelpGuideOnStartup: show }),
    setSnapEnabled: (on) => setPreferences({ snapEnabled: on }),
    toggleSnapEnabled: () => setPreferences({ snapEnabled: !get().preferences.snapEnabled }),
    setPdfMonochrome: (on) => setPreferences({ pdfMonochrome: on }),
    togglePdfMonochrome: () => setPreferences({ pdfMonochrome: !get().preferences.pdfMonochrome }),
    setCompanyInfo: (info) => setPreferences({ companyInfo: info }),
    ...createCompareActions(set, get),
  };
}
