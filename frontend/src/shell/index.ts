// The only module of the front end that talks to the native side.
export { invoke, invokeRaw, setTransport, transport } from "./core";
export { emit, emitTo, listen, markReady, once } from "./event";
export type { ShellEvent, UnlistenFn } from "./event";
export { initPlatform, platformSchemeBase, schemeUrl } from "./url";
export * as app from "./app";
export * as dialog from "./dialog";
export * as fs from "./fs";
export * as http from "./http";
export * as os from "./os";
export * as path from "./path";
export * as process from "./process";
export * as opener from "./opener";
export * as updater from "./updater";
export * as windows from "./window";
