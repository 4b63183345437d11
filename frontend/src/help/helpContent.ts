// The texts of the help guide. The shortcut boxes list only keys the window handles.

export interface ShortcutRow {
  keys: string;
  action: string;
}

export const SHORTCUT_BOXES: readonly { title: string; rows: readonly ShortcutRow[] }[] = [
  {
    title: 'Tools',
    rows: [
      { keys: 'V / Esc', action: 'Select Tool' },
      { keys: '1', action: 'Area Tool' },
      { keys: '2', action: 'Linear Tool' },
      { keys: '3', action: 'Segment Tool' },
      { keys: '4', action: 'Count Tool' },
      { keys: '5', action: 'Note Tool' },
      { keys: 'X', action: 'Cutout Mode (Area)' },
      { keys: 'S', action: 'Toggle Snap to Point' },
    ],
  },
  {
    title: 'Actions',
    rows: [
      { keys: 'Enter / N', action: 'Finish Shape' },
      { keys: 'Esc / C', action: 'Cancel / Deselect' },
      { keys: '⌫ / Del', action: 'Delete Selection' },
      { keys: 'Ctrl+Z / ⌘Z', action: 'Undo' },
      { keys: 'Ctrl+⇧+Z / ⌘⇧Z', action: 'Redo' },
      { keys: '↑ ↓ ← →', action: 'Nudge Selection' },
      { keys: '⇧ + ↑', action: 'Fast Nudge (10px)' },
      { keys: '⇧ + Draw', action: 'Invert Snap' },
    ],
  },
  {
    title: 'Navigation',
    rows: [
      { keys: 'F', action: 'Fit to Screen' },
      { keys: 'W A S D', action: 'Pan Canvas' },
      { keys: 'Alt + Drag', action: 'Pan Canvas' },
      { keys: 'PageUp', action: 'Previous Page' },
      { keys: 'PageDown', action: 'Next Page' },
      { keys: 'Scroll', action: 'Zoom In/Out' },
    ],
  },
  {
    title: 'File',
    rows: [
      { keys: 'Ctrl+N / ⌘N', action: 'New Project' },
      { keys: 'Ctrl+O / ⌘O', action: 'Open Project' },
      { keys: 'Ctrl+S / ⌘S', action: 'Save' },
      { keys: 'Ctrl+⇧+S / ⌘⇧S', action: 'Save As' },
    ],
  },
];

/** Key caps: the key text split at blanks. */
export function keyCaps(keys: string): string[] {
  return keys.split(/\s+/).filter((k) => k !== '');
}

export interface Card {
  title: string;
  keyCap?: string;
  text: string;
}

export const WORKFLOW: readonly Card[] = [
  { title: 'Create & Upload', text: 'Start a new project with Ctrl+N, then drag PDFs into the sidebar. Their text is extracted automatically.' },
  { title: 'Calibrate Scale', text: 'Choose a preset scale for the page, or draw a known dimension and enter its length.' },
  { title: 'Measure & Annotate', text: 'Measure with the Area, Linear and Count tools; mark up with Notes and Highlights.' },
  { title: 'Export Results', text: 'Export the takeoff as CSV, or the drawings as a marked-up PDF.' },
];

export const NAVIGATION: readonly Card[] = [
  { title: 'Pan', text: 'Hold Middle Mouse and drag, or Alt + Left Click drag, or W A S D keys.' },
  { title: 'Zoom', text: 'Scroll wheel or trackpad pinch.' },
  { title: 'Fit', text: 'Press F to fit the drawing to screen.' },
];

export const MEASUREMENT_TOOLS: readonly Card[] = [
  { title: 'Select', keyCap: 'V', text: 'Click a markup to select it; Shift+Click adds to the selection; drag on empty page to box-select; arrow keys nudge, Shift for 10×.' },
  { title: 'Area', keyCap: '1', text: 'Click the corners; double-click or Enter/N closes. Smart Box: click once, then Shift-click for a rectangle. Cutouts: X while an area is selected subtracts a hole.' },
  { title: 'Linear', keyCap: '2', text: 'Click along the run; Enter/N finishes. Add Point: right-click a line segment to insert a vertex.' },
  { title: 'Segment', keyCap: '3', text: 'Two clicks make one segment; every segment joins the same item.' },
  { title: 'Ruler', text: 'Two clicks show an on-screen distance; no persistent markup.' },
  { title: 'Count', keyCap: '4', text: 'Each click adds one to the count.' },
];

export const ANNOTATION_TOOLS: readonly Card[] = [
  { title: 'Note', keyCap: '5', text: 'First click the arrow point, then the text point.' },
  { title: 'Highlight', text: 'Drag a translucent rectangle over the page.' },
  { title: 'Draw', text: 'Freehand; finished on mouse-up.' },
  { title: 'Legend', text: 'Toggled from the toolbar.' },
  { title: 'Snap', keyCap: 'S', text: 'Snaps to nearby vertices and line endpoints. Shift + Draw inverts snapping while drawing.' },
];

export const ADVANCED: readonly { section: string; cards: readonly Card[] }[] = [
  {
    section: 'Templates',
    cards: [
      { title: 'Creating a Template', text: 'Templates hold colours, units, variables and sub-items. Save one from the Properties Panel with the Save icon.' },
      { title: 'Using a Template', text: 'Open the Templates view, or "Choose Template"; "Use Template" selects the tool and applies the properties.' },
      { title: 'Steps', text: '1. Define standard items. 2. Save to project library. 3. One-click takeoff.' },
    ],
  },
  {
    section: 'Formulas & Sub-Items',
    cards: [
      { title: 'Variables', text: '[Wall Height] = 8 and [Depth] = 0.5 name values that formulas use.' },
      { title: 'The qty Variable', text: 'Area Tool: qty = Square Feet/Meters. Linear Tool: qty = Length. Count Tool: qty = Count.' },
      { title: 'Example: Drywall Partition', text: 'Linear: 100 ft. 1. Studs: ceil((qty / 1.33) + 1), studs at 16 inches on centre plus one starter. 2. Board Area: qty * [Height] * 2, both sides.' },
    ],
  },
  {
    section: 'Page Management',
    cards: [
      { title: 'Renaming', text: 'Double-click a page or file name in the sidebar.' },
      { title: 'Deleting', text: 'Use the trash icon on hover. Deleting a PDF removes all its pages and markups.' },
      { title: 'Open in New Window', text: 'Right-click a page.' },
      { title: 'Batch Rename:', text: "The button on a PDF's header extracts text such as title blocks from every page." },
    ],
  },
];

export const SUPPORTED_FUNCTIONS = ['round', 'floor', 'ceil', 'roundup', 'abs', 'sqrt', 'pow', 'min', 'max', '+', '-', '*', '/', '( )'];

export const HELP_TABS = ['Quick Start', 'Tools', 'Shortcuts & Commands', 'Advanced'] as const;
export type HelpTab = (typeof HELP_TABS)[number];
