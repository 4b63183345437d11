// URLs of the `korvanel` scheme (page images). Chromium cannot fetch custom schemes, so every
// page-image URL of the front end is built here, from the transport and the platform.
import { transport } from "./core";
import { platform } from "./os";

let platformName = "linux";

/** Reads the platform once; the Windows shell serves the scheme as http://korvanel.localhost. */
export async function initPlatform(): Promise<string> {
  try {
    platformName = await platform();
  } catch (e) {
    console.warn("[platformUrl] platform unknown, assuming linux:", e);
  }
  console.log("[platformUrl] Initialized platform: " + platformName);
  return platformName;
}

/** The platform's custom-scheme base as the native side names documents with it; never fetched. */
export function platformSchemeBase(): string {
  return platformName === "windows" ? "http://korvanel.localhost" : "korvanel://localhost";
}

export function schemeUrl(route: string): string {
  return transport().schemeUrl(route.startsWith("/") ? route : "/" + route, platformName);
}

export function setPlatformForTests(name: string): void {
  platformName = name;
}
