// The stored preferences: read once when the store is made, written whole on every change.
import type { KeyValueStorage } from '../persistence/storeFs';
import type { MeasurementSystem } from '../units/types';

export const PREFERENCES_KEY = 'korvanel_prefs';

/** The company record of the estimate wizard; kept while the window lives, never read back at start. */
export type CompanyInfo = Record<string, unknown>;

export interface Preferences {
  measurementSystem: MeasurementSystem;
  pageViewMode: 'list' | 'thumbnail';
  thumbnailSize: number;
  showHelpGuideOnStartup: boolean;
  snapEnabled: boolean;
  pdfMonochrome: boolean;
  companyInfo?: CompanyInfo;
}

export const DEFAULT_PREFERENCES: Preferences = {
  measurementSystem: 'imperial',
  pageViewMode: 'list',
  thumbnailSize: 100,
  showHelpGuideOnStartup: true,
  snapEnabled: true,
  pdfMonochrome: false,
};

/** The six stored fields with their defaults; companyInfo and unknown fields are not carried. */
export function loadPreferences(storage: KeyValueStorage): Preferences {
  const text = storage.getItem(PREFERENCES_KEY);
  if (!text) return { ...DEFAULT_PREFERENCES };
  let stored: Record<string, unknown>;
  try {
    stored = JSON.parse(text) ?? {};
    if (typeof stored !== 'object') stored = {};
  } catch (error) {
    console.error('Failed to load preferences', error);
    return { ...DEFAULT_PREFERENCES };
  }
  const d = DEFAULT_PREFERENCES;
  return {
    measurementSystem: stored.measurementSystem === 'metric' ? 'metric' : d.measurementSystem,
    pageViewMode: stored.pageViewMode === 'thumbnail' ? 'thumbnail' : d.pageViewMode,
    thumbnailSize: typeof stored.thumbnailSize === 'number' && stored.thumbnailSize ? stored.thumbnailSize : d.thumbnailSize,
    showHelpGuideOnStartup: typeof stored.showHelpGuideOnStartup === 'boolean' ? stored.showHelpGuideOnStartup : d.showHelpGuideOnStartup,
    snapEnabled: typeof stored.snapEnabled === 'boolean' ? stored.snapEnabled : d.snapEnabled,
    pdfMonochrome: stored.pdfMonochrome === true,
  };
}

export function savePreferences(storage: KeyValueStorage, preferences: Preferences): void {
  try {
    storage.setItem(PREFERENCES_KEY, JSON.stringify(preferences));
  } catch (error) {
    console.error('Failed to save preferences', error);
  }
}
