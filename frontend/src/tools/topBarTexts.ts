/** The top bar's own texts, for whichever component draws it. */
export const TOP_BAR_TEXTS = {
  saveProject: 'Save Project',
  projectSaved: 'Project saved!',
  saveFailed: 'Failed to save project',
  projects: 'Projects',
  search: 'Search (Ctrl+F)',
  helpGuide: 'Help Guide',
  toggleTheme: 'Toggle Theme (D)',
  toggleLegend: 'Toggle Legend',
  comparePages: 'Compare pages',
  exportPdf: 'Export PDF',
} as const;

const onOff = (on: boolean) => (on ? 'ON' : 'OFF');

export function snapToggleTooltip(on: boolean): string {
  return `Snap to point: ${onOff(on)} (S)`;
}

export function monochromeToggleTooltip(on: boolean): string {
  return `Monochrome PDF: ${onOff(on)} (M)`;
}
