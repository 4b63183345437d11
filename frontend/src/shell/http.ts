// HTTP through the native client, inside the URL patterns (checked again on every redirect).
import { base64ToBytes } from "./base64";
import { invoke } from "./core";

interface NativeResponse {
  status: number;
  url: string;
  headers: [string, string][];
  body: string;
}

export async function fetch(url: string, init: { method?: string; headers?: Record<string, string>; body?: string } = {}): Promise<Response> {
  const res = await invoke<NativeResponse>("plugin:http|fetch", {
    url,
    method: init.method ?? "GET",
    headers: Object.entries(init.headers ?? {}),
    body: init.body ?? "",
  });
  const noBody = res.status === 204 || res.status === 205 || res.status === 304 || res.status < 200;
  const bytes = base64ToBytes(res.body);
  return new Response(noBody ? null : (bytes.buffer as ArrayBuffer), { status: res.status, headers: res.headers });
}
