// The self-update plug-in: check the release manifest, download with progress, install.
import { invoke } from "./core";
import { listen } from "./event";

export interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date: string;
  body: string;
  rawJson: unknown;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

interface ProgressMessage {
  channel: number;
  event: DownloadEvent["event"];
  data: DownloadEvent["data"];
}

let nextChannel = 1;

/** The newer release on offer, or null (none, or updates not configured). */
export const check = () => invoke<Update | null>("plugin:updater|check");

/** Downloads and verifies the package; resolves with the handle of the verified bytes. */
export async function download(update: Update, onEvent: (e: DownloadEvent) => void): Promise<number> {
  const channel = nextChannel++;
  const unlisten = await listen<ProgressMessage>("updater-progress", ({ payload }) => {
    if (payload?.channel === channel) onEvent({ event: payload.event, data: payload.data } as DownloadEvent);
  });
  try {
    const { bytesRid } = await invoke<{ bytesRid: number }>("plugin:updater|download", { rid: update.rid, channel });
    return bytesRid;
  } finally {
    unlisten();
  }
}

export const install = (update: Update, bytesRid: number) =>
  invoke<void>("plugin:updater|install", { rid: update.rid, bytesRid });
