import { describe, expect, it } from 'vitest';
import { commitPendingLogo, discardPendingLogo, importPendingLogo, type LogoFiles } from '../pendingLogo';

/** A folder of named byte strings, and a native import that writes the stored logo as the native side does. */
function world(initial: Record<string, string>, importFails = false) {
  const files = new Map(Object.entries(initial));
  const fs: LogoFiles = {
    appDataDir: async () => '/data/',
    exists: async (p) => files.has(p),
    rename: async (from, to) => {
      if (!files.has(from)) throw new Error(`no ${from}`);
      files.set(to, files.get(from)!);
      files.delete(from);
    },
    remove: async (p) => void files.delete(p),
    newId: () => 'id1',
  };
  const invoke = async (command: string, args?: Record<string, unknown>) => {
    if (command !== 'import_company_logo') throw new Error(command);
    if (importFails) throw 'Validation error: Company logo must be a PNG, JPG, WebP, BMP, or GIF image.';
    files.set('/data/estimate-assets/company-logo.png', `png of ${String(args?.sourcePath)}`);
    return { path: '/data/estimate-assets/company-logo.png', fileName: 'company-logo.png', mimeType: 'image/png', width: 600, height: 200 };
  };
  return { files, fs, invoke };
}

const STORED = '/data/estimate-assets/company-logo.png';
const PENDING = '/data/estimate-assets/wizard-logo-id1.png';

describe('pending logo', () => {
  it('an import leaves the stored logo as it was and keeps the new one beside it', async () => {
    const w = world({ [STORED]: 'old logo bytes' });
    const info = await importPendingLogo(w.invoke, w.fs, '/pics/new.jpg');
    expect(info).toEqual({ path: PENDING, fileName: 'company-logo.png', mimeType: 'image/png', width: 600, height: 200 });
    expect(Object.fromEntries(w.files)).toEqual({ [STORED]: 'old logo bytes', [PENDING]: 'png of /pics/new.jpg' });
  });

  it('with no stored logo, none appears; a failed import puts the stored one back and rejects', async () => {
    const fresh = world({});
    await importPendingLogo(fresh.invoke, fresh.fs, '/pics/a.png');
    expect([...fresh.files.keys()]).toEqual([PENDING]);

    const failing = world({ [STORED]: 'old' }, true);
    await expect(importPendingLogo(failing.invoke, failing.fs, '/pics/a.tiff')).rejects.toMatch('Company logo must be');
    expect(Object.fromEntries(failing.files)).toEqual({ [STORED]: 'old' });
  });

  it('committing moves it into place; discarding removes only a pending file', async () => {
    const w = world({ [STORED]: 'old' });
    await importPendingLogo(w.invoke, w.fs, '/pics/new.png');
    expect(await commitPendingLogo(w.fs, PENDING)).toBe(STORED);
    expect(Object.fromEntries(w.files)).toEqual({ [STORED]: 'png of /pics/new.png' });

    await discardPendingLogo(w.fs, STORED);
    expect(w.files.has(STORED)).toBe(true);
    const other = world({ [STORED]: 'old' });
    await importPendingLogo(other.invoke, other.fs, '/pics/x.png');
    await discardPendingLogo(other.fs, PENDING);
    expect(Object.fromEntries(other.files)).toEqual({ [STORED]: 'old' });
  });
});
