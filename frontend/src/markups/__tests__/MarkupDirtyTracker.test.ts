import { describe, expect, it } from 'vitest';
import { MarkupDirtyTracker } from '../MarkupDirtyTracker';

describe('MarkupDirtyTracker', () => {
  it('tracks added, changed and deleted markups until the canvas clears them', () => {
    const tracker = new MarkupDirtyTracker();
    tracker.markAdded('a');
    tracker.markAllDirty(['b', 'c']);
    tracker.markDeleted('c');
    expect([...tracker.dirty].sort()).toEqual(['a', 'b']);
    expect([...tracker.added]).toEqual(['a']);
    expect([...tracker.deleted]).toEqual(['c']);
    expect(['a', 'b', 'c'].map((id) => tracker.isDirty(id))).toEqual([true, true, false]);
    tracker.clearDirty();
    expect([tracker.dirty.size, tracker.added.size, tracker.deleted.size]).toEqual([0, 0, 0]);
  });
});
