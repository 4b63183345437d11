import { describe, expect, it } from 'vitest';
import { lastModifiedText, relativeTime } from '../relativeTime';

const NOW = new Date('2026-12-19T12:00:00.000Z');
const ago = (ms: number) => new Date(NOW.getTime() - ms);
const MIN = 60_000;

describe('relativeTime with a fixed clock', () => {
  it.each([
    [0, 'Just now'],
    [59_999, 'Just now'],
    [-5 * MIN, 'Just now'],
    [MIN, '1m ago'],
    [59 * MIN, '59m ago'],
    [61 * MIN, '1h ago'],
    [23 * 60 * MIN + 59 * MIN, '23h ago'],
    [30 * 60 * MIN, 'Yesterday'],
    [3 * 24 * 60 * MIN, '3 days ago'],
    [6 * 24 * 60 * MIN + 23 * 60 * MIN, '6 days ago'],
    [10 * 24 * 60 * MIN, 'date 2026-12-09'],
  ])('%i ms ago reads %j', (ms, text) => {
    expect(relativeTime(ago(ms), NOW, (d) => `date ${d.toISOString().slice(0, 10)}`)).toBe(text);
  });

  it.each([
    [{ updatedAt: '2026-12-19T11:00:00.000Z', createdAt: '2026-12-01T00:00:00.000Z' }, '1h ago'],
    [{ updatedAt: '', createdAt: '2026-12-19T11:30:00.000Z' }, '30m ago'],
    [{ updatedAt: 'not a time', createdAt: '' }, ''],
    [{}, ''],
  ])('entry %j reads %j', (entry, text) => {
    expect(lastModifiedText(entry, NOW)).toBe(text);
  });
});
