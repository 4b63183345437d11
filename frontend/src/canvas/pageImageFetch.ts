// Fetching one page-image route: the RGBA Accept header on every request, failing statuses as
// errors that the loaders tell apart.
import { RGBA_ACCEPT } from "./constants";

export interface ImageResponse {
  ok: boolean;
  status: number;
  headers?: { get(name: string): string | null };
  body?: ReadableStream<Uint8Array> | null;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** `fetch` or a stand-in of it. */
export type ImageFetcher = (url: string, init: { headers: Record<string, string>; signal?: AbortSignal }) => Promise<ImageResponse>;

/** A failing status; `status` 413 means the render was refused as too large. */
export class ImageStatusError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

/** Resolves with the response when its status is good; else rejects with ImageStatusError, the
 * message `failurePrefix` followed by the status. */
export async function fetchImage(
  fetcher: ImageFetcher,
  url: string,
  failurePrefix: string,
  signal?: AbortSignal,
  accept = RGBA_ACCEPT,
): Promise<ImageResponse> {
  const res = await fetcher(url, { headers: { Accept: accept }, signal });
  if (!res.ok) throw new ImageStatusError(`${failurePrefix}${res.status}`, res.status);
  return res;
}

export function isAbort(e: unknown): boolean {
  return typeof e === "object" && e !== null && (e as { name?: unknown }).name === "AbortError";
}
