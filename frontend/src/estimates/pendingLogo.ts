// A logo chosen in the wizard stays beside the stored one until step 1 is confirmed with "Save as
// Default": the stored logo and its settings are not touched before that.
import type { Invoke } from './companyDefaults';

export interface CompanyLogoInfo {
  path: string;
  fileName: string;
  mimeType: string;
  width: number;
  height: number;
}

/** The file operations the logo moves need (inside the application data folder). */
export interface LogoFiles {
  appDataDir(): Promise<string>;
  exists(path: string): Promise<boolean>;
  rename(from: string, to: string): Promise<void>;
  remove(path: string): Promise<void>;
  newId(): string;
}

const LOGO_DIR = 'estimate-assets';
const STORED = 'company-logo.png';

async function logoDir(files: LogoFiles): Promise<string> {
  return `${(await files.appDataDir()).replace(/\/+$/, '')}/${LOGO_DIR}`;
}

/** The stored logo's path (whether or not it exists). */
export async function storedLogoPath(files: LogoFiles): Promise<string> {
  return `${await logoDir(files)}/${STORED}`;
}

export function isPendingLogo(path: string | undefined): boolean {
  return typeof path === 'string' && /\/wizard-logo-[^/]+\.png$/.test(path);
}

/**
 * Imports the image as a pending logo in the logo folder (so the estimate PDF may use it): the
 * stored logo is set aside during the import and put back after it, byte for byte.
 */
export async function importPendingLogo(invoke: Invoke, files: LogoFiles, sourcePath: string): Promise<CompanyLogoInfo> {
  const dir = await logoDir(files);
  const stored = `${dir}/${STORED}`;
  const id = files.newId();
  const aside = `${dir}/company-logo.kept-${id}.png`;
  const pending = `${dir}/wizard-logo-${id}.png`;
  const hadStored = await files.exists(stored);
  if (hadStored) await files.rename(stored, aside);
  try {
    const info = (await invoke('import_company_logo', { sourcePath })) as CompanyLogoInfo;
    await files.rename(info.path, pending);
    return { ...info, path: pending };
  } finally {
    if (hadStored) await files.rename(aside, stored);
  }
}

/** Moves a pending logo into the stored place; answers the stored path. */
export async function commitPendingLogo(files: LogoFiles, pending: string): Promise<string> {
  const stored = await storedLogoPath(files);
  await files.rename(pending, stored);
  return stored;
}

/** Removes a pending logo the wizard no longer needs. */
export async function discardPendingLogo(files: LogoFiles, pending: string | undefined): Promise<void> {
  if (!isPendingLogo(pending)) return;
  try {
    if (await files.exists(pending!)) await files.remove(pending!);
  } catch (error) {
    console.warn('[Estimate] could not remove the unused logo:', error);
  }
}
