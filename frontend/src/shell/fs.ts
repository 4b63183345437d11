// Files inside the scopes ($APPDATA, Documents, Downloads, Desktop, temporary folder); a path
// outside them is refused by the native side.
import { base64ToBytes, bytesToBase64 } from "./base64";
import { invoke } from "./core";

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export const exists = (path: string) => invoke<boolean>("plugin:fs|exists", { path });
export const mkdir = (path: string, options: { recursive?: boolean } = {}) =>
  invoke<void>("plugin:fs|mkdir", { path, recursive: options.recursive ?? false });
export const readDir = (path: string) => invoke<DirEntry[]>("plugin:fs|read_dir", { path });
export const readFile = async (path: string) => base64ToBytes(await invoke<string>("plugin:fs|read_file", { path }));
export const readTextFile = (path: string) => invoke<string>("plugin:fs|read_text_file", { path });
export const readTextFileLines = (path: string) => invoke<string[]>("plugin:fs|read_text_file_lines", { path });
export const remove = (path: string, options: { recursive?: boolean } = {}) =>
  invoke<void>("plugin:fs|remove", { path, recursive: options.recursive ?? false });
export const rename = (oldPath: string, newPath: string) => invoke<void>("plugin:fs|rename", { oldPath, newPath });
export const writeFile = (path: string, data: Uint8Array, options: { append?: boolean } = {}) =>
  invoke<void>("plugin:fs|write_file", { path, data: bytesToBase64(data), append: options.append ?? false });
export const writeTextFile = (path: string, contents: string, options: { append?: boolean } = {}) =>
  invoke<void>("plugin:fs|write_text_file", { path, contents, append: options.append ?? false });

export interface OpenOptions {
  read?: boolean;
  write?: boolean;
  append?: boolean;
  truncate?: boolean;
  create?: boolean;
  createNew?: boolean;
}

/** A file opened inside the scopes, read and written in pieces. */
export interface FileHandle {
  rid: number;
  /** At most `len` bytes; empty at the end of the file. */
  read(len: number): Promise<Uint8Array>;
  write(data: Uint8Array): Promise<number>;
  close(): Promise<void>;
}

export async function open(path: string, options: OpenOptions = {}): Promise<FileHandle> {
  const rid = await invoke<number>("plugin:fs|open", { path, options });
  return {
    rid,
    read: async (len) => base64ToBytes(await invoke<string>("plugin:fs|read", { rid, len })),
    write: (data) => invoke<number>("plugin:fs|write", { rid, data: bytesToBase64(data) }),
    close: () => invoke<void>("plugin:fs|close", { rid }),
  };
}
