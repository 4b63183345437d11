import { describe, expect, it } from 'vitest';
import { isBlockedKey } from './useBlockedKeys';

describe('blocked keys', () => {
  const k = (key: string, ctrlKey = false, shiftKey = false) => ({ key, ctrlKey, shiftKey });
  it.each([
    [k('F12'), true],
    [k('I', true, true), true],
    [k('j', true, true), true],
    [k('C', true, true), true],
    [k('u', true), true],
    [k('U', true, true), false],
    [k('c', true), false],
    [k('i'), false],
    [k('d'), false],
  ])('%o: %s', (e, blocked) => expect(isBlockedKey(e)).toBe(blocked));
});
