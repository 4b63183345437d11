import { describe, expect, it, vi } from 'vitest';
import { deferredToast, type ToastFunction } from '../toast';

/** A stand-in for the toast code that records what it was handed, in order. */
function recordingToast() {
  const calls: unknown[][] = [];
  let ids = 100;
  const record = (kind: string) => (message: unknown, options?: { id?: string | number }) => {
    calls.push([kind, message, options]);
    return options?.id ?? ++ids;
  };
  const t = Object.assign(record('message'), {
    success: record('success'),
    error: record('error'),
    info: record('info'),
    warning: record('warning'),
    loading: record('loading'),
    dismiss: (id?: string | number) => void calls.push(['dismiss', id]),
  });
  return { calls, t: t as unknown as ToastFunction };
}

function gate<T>() {
  let open!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => ((open = resolve), (fail = reject)));
  return { promise, open, fail };
}

describe('toasts raised before their code has arrived', () => {
  it('are handed on once it arrives, in order, each once, and keep the ids their callers were given', async () => {
    const { calls, t } = recordingToast();
    const code = gate<ToastFunction>();
    const load = vi.fn(() => code.promise);
    const { toast } = deferredToast(load);

    const failed = toast.error('Failed to load PDF page', { description: 'page 3' });
    const working = toast.loading('Generating…');
    toast.success('Done', { id: working });
    const named = toast.info('Update ready', { id: 'update' });
    toast.dismiss(failed);
    expect(calls).toEqual([]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(named).toBe('update');
    expect(new Set([failed, working, named]).size).toBe(3);

    code.open(t);
    await code.promise;
    await Promise.resolve();
    expect(calls).toEqual([
      ['error', 'Failed to load PDF page', { description: 'page 3', id: failed }],
      ['loading', 'Generating…', { id: working }],
      ['success', 'Done', { id: working }],
      ['info', 'Update ready', { id: 'update' }],
      ['dismiss', failed],
    ]);

    // With the code here, a toast goes straight through and the code's own id comes back.
    calls.length = 0;
    expect(toast('Saved')).toBe(101);
    toast.warning('Low memory');
    expect(calls).toEqual([['message', 'Saved', undefined], ['warning', 'Low memory', undefined]]);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keep waiting when the code fails to load, and are shown by the next load that succeeds', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { calls, t } = recordingToast();
    const first = gate<ToastFunction>();
    const load = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValueOnce(t);
    const deferred = deferredToast(load);

    deferred.toast.error('Could not open the project');
    first.fail(new Error('chunk failed'));
    await first.promise.catch(() => {});
    await Promise.resolve();
    expect(calls).toEqual([]);

    await deferred.load();
    expect(calls).toEqual([['error', 'Could not open the project', { id: expect.any(String) }]]);
    expect(load).toHaveBeenCalledTimes(2);
  });
});
