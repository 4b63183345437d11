// Native dialogs. `confirm` answers a promise: callers must await it.
import { invoke } from "./core";

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}
export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}
export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
}

/** The chosen path(s), or null when cancelled. */
export const open = (options: OpenOptions = {}) => invoke<string | string[] | null>("plugin:dialog|open", { ...options });
export const save = (options: SaveOptions = {}) => invoke<string | null>("plugin:dialog|save", { ...options });
export const message = (text: string, options: MessageOptions = {}) =>
  invoke<void>("plugin:dialog|message", { message: text, ...options });
export const confirm = (text: string, options: MessageOptions = {}) =>
  invoke<boolean>("plugin:dialog|confirm", { message: text, ...options });

/** Replaces the page's alert with the native message and confirm with the native question,
 * which returns a promise of the answer. */
export function replacePageDialogs(w: Window): void {
  w.alert = (text?: unknown) => {
    message(String(text)).catch((e) => console.error("[Dialog] alert failed:", e));
  };
  (w as unknown as { confirm: (text?: unknown) => Promise<boolean> }).confirm = (text?: unknown) => confirm(String(text));
}
