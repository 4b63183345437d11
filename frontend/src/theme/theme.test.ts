import { describe, expect, it } from 'vitest';
import { isThemeToggleKey, parseTheme, resolveTheme, toggledTheme } from './theme';

describe('theme', () => {
  it.each([
    ['dark', 'dark'],
    ['system', 'system'],
    ['blue', 'light'],
    [null, 'light'],
  ] as const)('stored %s reads as %s', (stored, theme) => expect(parseTheme(stored)).toBe(theme));

  it.each([
    ['light', false, 'dark'],
    ['dark', true, 'light'],
    ['system', true, 'light'],
    ['system', false, 'dark'],
  ] as const)('D on %s (system dark %s) gives %s', (theme, dark, next) => {
    expect(toggledTheme(theme, dark)).toBe(next);
    expect(resolveTheme(next, dark)).not.toBe(resolveTheme(theme, dark));
  });

  const key = { key: 'd', metaKey: false, ctrlKey: false, altKey: false, repeat: false };
  it.each([
    ['plain D on the page', key, { tagName: 'DIV' }, true],
    ['typed into a field', key, { tagName: 'INPUT' }, false],
    ['in an editable element', key, { tagName: 'DIV', isContentEditable: true }, false],
    ['with Ctrl', { ...key, ctrlKey: true }, { tagName: 'DIV' }, false],
    ['held down', { ...key, repeat: true }, { tagName: 'DIV' }, false],
    ['another key', { ...key, key: 'e' }, { tagName: 'DIV' }, false],
  ])('%s: %s', (_name, e, target, expected) => {
    expect(isThemeToggleKey(e, target as unknown as EventTarget)).toBe(expected);
  });
});
