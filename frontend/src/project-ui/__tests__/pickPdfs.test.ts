import { describe, expect, it, vi } from 'vitest';

const { error } = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock('../../ui/toast', () => ({ toast: { error } }));

import { mergeFiles, reportUpload } from '../pickPdfs';

describe('choosing PDFs', () => {
  it('merges a second choice without duplicates, in order', () => {
    const a = { path: '/p/a.pdf', name: 'a.pdf' };
    const b = { path: '/p/b.pdf', name: 'b.pdf' };
    expect(mergeFiles([a], [b, a, b])).toEqual([a, b]);
  });

  it('a failed upload is told to the user by file name; a good one is not', () => {
    expect(reportUpload({ ok: true, added: ['x'] })).toBe(true);
    expect(error).not.toHaveBeenCalled();
    expect(reportUpload({ ok: false, file: 'plans.pdf', error: 'Failed to open document' })).toBe(false);
    expect(error).toHaveBeenCalledWith('Failed to add plans.pdf', { description: 'Failed to open document' });
  });
});
