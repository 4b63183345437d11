import type { StoreFs } from './storeFs';
import { bakOf, tmpOf } from './storePaths';

/**
 * Replaces a file so that a readable version exists at every moment: the new text goes to ".tmp",
 * the current file is copied to ".bak", then ".tmp" is renamed over the file.
 */
export async function atomicWrite(fs: StoreFs, path: string, text: string): Promise<void> {
  await fs.writeText(tmpOf(path), text);
  if (await fs.exists(path)) await fs.writeText(bakOf(path), await fs.readText(path));
  await fs.rename(tmpOf(path), path);
}

/** The file's text, or its ".bak" when the file is missing or fails the check. Throws when neither reads. */
export async function readWithBackup<T>(fs: StoreFs, path: string, parse: (text: string) => T): Promise<T> {
  try {
    return parse(await fs.readText(path));
  } catch (error) {
    if (!(await fs.exists(bakOf(path)))) throw error;
    return parse(await fs.readText(bakOf(path)));
  }
}
