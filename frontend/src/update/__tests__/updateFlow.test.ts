import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadEvent, Update } from '../../shell/updater';
import { UpdateFlow, type UpdateFlowDeps } from '../UpdateFlow';
import { updateToast } from '../updateToast';
import { downloadPercent, downloadSizes, isCriticalNotes, shownNotes } from '../updateText';

const update = (body: string, version = '0.2.0'): Update => ({
  rid: 1,
  currentVersion: '0.1.16',
  version,
  date: '2026-12-01',
  body,
  rawJson: {},
});

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('release notes', () => {
  it.each([
    ['[CRITICAL]   Security fix\nline 2', true, 'Security fix\nline 2'],
    ['[CRITICAL]', true, ''],
    ['Fixes. [CRITICAL] later in the text', false, 'Fixes. [CRITICAL] later in the text'],
    [' [CRITICAL] after a blank', false, ' [CRITICAL] after a blank'],
    ['Plain notes', false, 'Plain notes'],
  ])('%j → critical %s, shown %j', (body, critical, shown) => {
    expect(isCriticalNotes(body)).toBe(critical);
    expect(shownNotes(body)).toBe(shown);
  });

  it.each([
    [{ downloaded: 0, total: 0 }, 0, '…'],
    [{ downloaded: 123_456, total: 0 }, 0, '…'],
    [{ downloaded: 5 * 1_048_576, total: 20 * 1_048_576 }, 25, '5MB / 20MB'],
    [{ downloaded: 1_048_576 * 2.5, total: 1_048_576 * 3 }, 83, '3MB / 3MB'],
  ])('progress %j → %i %% and %j', (progress, percent, sizes) => {
    expect(downloadPercent(progress)).toBe(percent);
    expect(downloadSizes(progress)).toBe(sizes);
  });
});

/** Deps whose download replays `events`, then answers or fails in order of the `outcomes`. */
function deps(found: Update | null, outcomes: Array<'ok' | 'fail'>, events: DownloadEvent[] = []) {
  const calls: string[] = [];
  const d: UpdateFlowDeps = {
    check: vi.fn(async () => found),
    download: vi.fn(async (_u, onEvent) => {
      calls.push('download');
      events.forEach(onEvent);
      if (outcomes.shift() === 'fail') throw 'download: the server answered 404';
      return 42;
    }),
    install: vi.fn(async (_u, bytes) => {
      calls.push(`install ${bytes}`);
    }),
    beforeRelaunch: vi.fn(async () => {
      calls.push('flush');
    }),
    relaunch: vi.fn(async () => {
      calls.push('relaunch');
    }),
  };
  return { d, calls };
}

describe('UpdateFlow', () => {
  it('a normal update downloads at once with toasts that follow the flow, then installs, flushes and relaunches', async () => {
    const events: DownloadEvent[] = [
      { event: 'Started', data: { contentLength: 4 * 1_048_576 } },
      { event: 'Progress', data: { chunkLength: 1_048_576 } },
    ];
    const { d, calls } = deps(update('Notes'), ['ok'], events);
    const flow = new UpdateFlow(d);
    const toasts: string[] = [];
    flow.subscribe(() => {
      const t = updateToast(flow.state);
      if (t && toasts[toasts.length - 1] !== t.title) toasts.push(t.title);
    });
    await flow.start();
    expect(flow.state.showCriticalDialog).toBe(false);
    expect(toasts).toEqual(['Downloading update v0.2.0… 0% (…)', 'Downloading update v0.2.0… 0% (0MB / 4MB)', 'Downloading update v0.2.0… 25% (1MB / 4MB)', 'Update v0.2.0 ready']);
    expect(updateToast(flow.state)).toMatchObject({ kind: 'success', description: 'Relaunch to finish installing.', action: 'Relaunch now' });
    await flow.installAndRelaunch();
    expect(calls).toEqual(['download', 'install 42', 'flush', 'relaunch']);
  });

  it('a critical update opens the dialog and shows no toast, whatever the state', async () => {
    const { d } = deps(update('[CRITICAL] Must have'), ['fail']);
    const flow = new UpdateFlow(d);
    const seen = new Set<unknown>();
    flow.subscribe(() => seen.add(updateToast(flow.state)));
    await flow.start();
    expect(flow.state.showCriticalDialog).toBe(true);
    expect(flow.state.status).toBe('error');
    expect([...seen]).toEqual([null]);
  });

  it('after a failed critical download the button downloads again before installing', async () => {
    const { d, calls } = deps(update('[CRITICAL] x'), ['fail', 'ok']);
    const flow = new UpdateFlow(d);
    await flow.start();
    expect(flow.state).toMatchObject({ status: 'error', downloaded: false, error: 'download: the server answered 404' });
    await flow.installAndRelaunch();
    expect(calls).toEqual(['download', 'download', 'install 42', 'flush', 'relaunch']);
  });

  it('a failed install keeps the verified bytes, so the next try installs without downloading', async () => {
    const { d, calls } = deps(update('n'), ['ok']);
    (d.install as ReturnType<typeof vi.fn>).mockRejectedValueOnce('install: disk full');
    const flow = new UpdateFlow(d);
    await flow.start();
    await flow.installAndRelaunch();
    expect(flow.state).toMatchObject({ status: 'error', error: 'install: disk full', downloaded: true });
    expect(updateToast(flow.state)).toEqual({ kind: 'error', title: 'Update failed' });
    await flow.installAndRelaunch();
    expect(calls).toEqual(['download', 'install 42', 'flush', 'relaunch']);
    expect(d.install).toHaveBeenCalledTimes(2);
  });

  it('no update, or a failed check, shows nothing and downloads nothing', async () => {
    const none = deps(null, []);
    const flow = new UpdateFlow(none.d);
    await flow.start();
    expect(flow.state.status).toBe('idle');
    expect(updateToast(flow.state)).toBeNull();
    expect(none.d.download).not.toHaveBeenCalled();

    const failing = deps(null, []);
    failing.d.check = vi.fn(async () => Promise.reject('request failed: timeout'));
    const flow2 = new UpdateFlow(failing.d);
    await flow2.start();
    expect(flow2.state).toMatchObject({ status: 'idle', error: 'request failed: timeout', update: null });
    await flow2.installAndRelaunch();
    expect(failing.d.install).not.toHaveBeenCalled();
  });
});
