// Windows: the current one, and new page-viewer windows.
import { invoke, transport } from "./core";

export interface ShellWindow {
  label: string;
  setTitle(title: string): Promise<void>;
  close(): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  startDragging(): Promise<void>;
  isMaximized(): Promise<boolean>;
  innerSize(): Promise<{ width: number; height: number }>;
}

function op<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${name}`, args);
}

export function currentWindow(): ShellWindow {
  return {
    label: transport().label,
    setTitle: (title) => op("set_title", { title }),
    close: () => op("close"),
    minimize: () => op("minimize"),
    maximize: () => op("maximize"),
    unmaximize: () => op("unmaximize"),
    toggleMaximize: () => op("toggle_maximize"),
    startDragging: () => op("start_dragging"),
    isMaximized: () => op("is_maximized"),
    innerSize: () => op("inner_size"),
  };
}

export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
}

/** Opens a new window; rejects with the native error text when it cannot be made. */
export function createWindow(label: string, options: WindowOptions): Promise<void> {
  return invoke("plugin:webview|create_webview_window", { label, ...options });
}

export const allWindows = () => invoke<string[]>("plugin:window|get_all_windows");
