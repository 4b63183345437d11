import { invoke } from "./core";

const dir = (directory: string) => () => invoke<string>("plugin:path|resolve_directory", { directory });
export const appDataDir = dir("AppData");
export const documentDir = dir("Document");
export const downloadDir = dir("Download");
export const desktopDir = dir("Desktop");
export const tempDir = dir("Temp");
export const homeDir = dir("Home");
export const resourceDir = dir("Resource");
export const join = (...paths: string[]) => invoke<string>("plugin:path|join", { paths });
export const dirname = (path: string) => invoke<string>("plugin:path|dirname", { path });
export const basename = (path: string) => invoke<string>("plugin:path|basename", { path });
export const extname = (path: string) => invoke<string>("plugin:path|extname", { path });
