// The file operations the in-app project store needs, on paths relative to the application data
// folder. The shell's file-system plug-in serves them in the application; tests use a map.
import { fs, path } from '../shell';

export interface StoreFs {
  exists(relative: string): Promise<boolean>;
  /** Creates the folder and its missing parents. */
  mkdir(relative: string): Promise<void>;
  readText(relative: string): Promise<string>;
  writeText(relative: string, text: string): Promise<void>;
  remove(relative: string): Promise<void>;
  rename(fromRelative: string, toRelative: string): Promise<void>;
  /** Names of the files in a folder. */
  listFiles(relative: string): Promise<string[]>;
}

/** The store's files under the application data folder, through the shell. */
export function shellStoreFs(): StoreFs {
  let base: Promise<string> | null = null;
  const abs = async (relative: string) => {
    base ??= path.appDataDir().catch((e) => {
      base = null;
      throw e;
    });
    return `${(await base).replace(/\/+$/, '')}/${relative}`;
  };
  return {
    exists: async (r) => fs.exists(await abs(r)),
    mkdir: async (r) => fs.mkdir(await abs(r), { recursive: true }),
    readText: async (r) => fs.readTextFile(await abs(r)),
    writeText: async (r, text) => fs.writeTextFile(await abs(r), text),
    remove: async (r) => fs.remove(await abs(r)),
    rename: async (from, to) => fs.rename(await abs(from), await abs(to)),
    listFiles: async (r) => (await fs.readDir(await abs(r))).filter((e) => e.isFile).map((e) => e.name),
  };
}

/** The local-storage operations the store and the migration use. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** A storage that lives only as long as the page, where the page has none. */
export function memoryStorage(): KeyValueStorage {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
  };
}
