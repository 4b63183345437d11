import { beforeEach, describe, expect, it, vi } from 'vitest';
import { markPendingOpenPathHandled, resetColdStartForTests, takePendingOpenPathOnce } from './coldStartOpen';

beforeEach(resetColdStartForTests);

describe('cold-start open path', () => {
  it('survives a mount, unmount and mount again: asked once, acted on once', async () => {
    const take = vi.fn(async () => '/plans/job.kvn');
    const first = takePendingOpenPathOnce(take); // first mount; unmounted before the answer
    const second = takePendingOpenPathOnce(take); // second mount
    expect(await first).toBe('/plans/job.kvn');
    expect(await second).toBe('/plans/job.kvn');
    markPendingOpenPathHandled();
    expect(await takePendingOpenPathOnce(take)).toBeNull();
    expect(take).toHaveBeenCalledTimes(1);
  });

  it('gives nothing when no path waits', async () => {
    expect(await takePendingOpenPathOnce(async () => null)).toBeNull();
  });
});
