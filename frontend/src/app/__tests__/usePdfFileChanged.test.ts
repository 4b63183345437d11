import { describe, expect, it, vi } from 'vitest';
import { knownPageBox, openPdf } from '../../canvas/firstPageBox';
import { onPdfFileChanged } from '../usePdfFileChanged';

const invoke = vi.hoisted(() => vi.fn(async (_command: string, _args: Record<string, unknown>): Promise<unknown> => null));
vi.mock('../../shell', () => ({ invoke, listen: vi.fn(), markReady: vi.fn() }));
vi.mock('../../ui/toast', () => ({ toast: { info: vi.fn() } }));
const raisePdfRevision = vi.hoisted(() => vi.fn());
const refreshIngestion = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('../../store/appStore', () => ({ appStore: { getState: () => ({ raisePdfRevision, refreshIngestion }) } }));

describe('a PDF changed on disk', () => {
  it('drops its cached images and the first page box that came with its open, raises its revision and checks its index', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    invoke.mockResolvedValueOnce({ page_count: 5, first_page_box: [0, 0, 612, 792] });
    await openPdf(invoke as never, 'plan', '/plans/a.pdf');
    expect(knownPageBox('plan', 0)).toEqual([0, 0, 612, 792]);
    await onPdfFileChanged('plan');
    expect(invoke).toHaveBeenLastCalledWith('invalidate_pdf_cache', { id: 'plan' });
    expect(knownPageBox('plan', 0)).toBeNull();
    expect(raisePdfRevision).toHaveBeenCalledWith('plan');
    expect(refreshIngestion).toHaveBeenCalledWith('plan');
  });
});
