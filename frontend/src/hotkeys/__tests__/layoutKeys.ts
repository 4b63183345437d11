// Key presses as layouts other than US English send them outside a field, and everything the
// window does with each: its shortcuts (a tool, a command, fit, monochrome), the taps of S and D
// (snap and theme) and the view's pan keys ("pan W" moves the view as W does). One table, so the
// shortcuts and the panning are held to one rule of naming keys.
import type { KeyPress } from '../keyDispatcher';

export type KeyAction =
  | `tool ${'select' | 'area' | 'linear'}`
  | 'undo'
  | 'fit'
  | 'monochrome'
  | 'snap tap'
  | 'theme tap'
  | `pan ${'W' | 'A' | 'S' | 'D'}`;

export interface LayoutKey {
  layout: string;
  code: string;
  key: string;
  mods?: Partial<Pick<KeyPress, 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>>;
  actions: KeyAction[];
}

export const LAYOUT_KEYS: LayoutKey[] = [
  { layout: 'US', code: 'KeyV', key: 'v', actions: ['tool select'] },
  { layout: 'US', code: 'KeyW', key: 'w', actions: ['pan W'] },
  { layout: 'US', code: 'KeyS', key: 's', actions: ['snap tap', 'pan S'] },
  { layout: 'US', code: 'KeyD', key: 'd', actions: ['theme tap', 'pan D'] },
  { layout: 'US', code: 'KeyZ', key: 'z', mods: { ctrlKey: true }, actions: ['undo'] },
  // A Cyrillic or Greek layout's letters act as the Latin keys they are on.
  { layout: 'Russian', code: 'KeyV', key: 'м', actions: ['tool select'] },
  { layout: 'Russian', code: 'KeyW', key: 'ц', actions: ['pan W'] },
  { layout: 'Russian', code: 'KeyA', key: 'ф', actions: ['pan A'] },
  { layout: 'Russian', code: 'KeyS', key: 'ы', actions: ['snap tap', 'pan S'] },
  { layout: 'Russian', code: 'KeyD', key: 'в', actions: ['theme tap', 'pan D'] },
  { layout: 'Russian', code: 'KeyF', key: 'а', actions: ['fit'] },
  { layout: 'Russian', code: 'KeyM', key: 'ь', actions: ['monochrome'] },
  { layout: 'Russian', code: 'KeyZ', key: 'я', mods: { ctrlKey: true }, actions: ['undo'] },
  { layout: 'Greek', code: 'KeyW', key: 'ς', actions: ['pan W'] },
  // Latin layouts: the letter typed counts, wherever its key is.
  { layout: 'German', code: 'KeyY', key: 'z', mods: { ctrlKey: true }, actions: ['undo'] },
  { layout: 'German', code: 'KeyZ', key: 'y', mods: { ctrlKey: true }, actions: [] },
  { layout: 'French', code: 'KeyZ', key: 'w', actions: ['pan W'] },
  { layout: 'French', code: 'KeyW', key: 'z', actions: [] },
  { layout: 'French', code: 'KeyQ', key: 'a', actions: ['pan A'] },
  { layout: 'French', code: 'KeyA', key: 'q', actions: [] },
  // The digit row keeps its digits: French and Czech layouts type symbols and letters there.
  { layout: 'French', code: 'Digit1', key: '&', actions: ['tool area'] },
  { layout: 'Czech', code: 'Digit2', key: 'ě', actions: ['tool linear'] },
  // AltGr (which WebKitGTK reports as no modifier) types symbols and letters that are no shortcut.
  { layout: 'German AltGr', code: 'KeyQ', key: '@', actions: [] },
  { layout: 'German AltGr', code: 'KeyE', key: '€', actions: [] },
  { layout: 'German AltGr', code: 'KeyM', key: 'µ', actions: [] },
  { layout: 'German AltGr', code: 'KeyV', key: '“', actions: [] },
  { layout: 'German AltGr', code: 'KeyF', key: 'đ', actions: [] },
  { layout: 'German AltGr', code: 'KeyW', key: 'ł', actions: [] },
  { layout: 'German AltGr', code: 'KeyS', key: 'ſ', actions: [] },
  { layout: 'German AltGr', code: 'KeyD', key: 'ð', actions: [] },
  { layout: 'Polish AltGr', code: 'KeyA', key: 'ą', actions: [] },
];

/** The press of a row, as the window's listeners see it. */
export function layoutPress(row: LayoutKey): KeyPress {
  return { key: row.key, code: row.code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, repeat: false, ...row.mods };
}

/** The row's actions of the given kinds (their first words), in the table's order. */
export function actionsOf(row: LayoutKey, ...kinds: string[]): KeyAction[] {
  return row.actions.filter((a) => kinds.some((k) => a.startsWith(k)));
}
