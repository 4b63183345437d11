import { describe, expect, it } from "vitest";
import { responseBytes } from "../responseBytes";

function response(chunks: number[][], contentLength: string | null) {
  const body = new ReadableStream<Uint8Array>({
    start(c) {
      for (const chunk of chunks) c.enqueue(new Uint8Array(chunk));
      c.close();
    },
  });
  const all = chunks.flat();
  return {
    ok: true,
    status: 200,
    headers: { get: (name: string) => (name === "Content-Length" ? contentLength : null) },
    body,
    arrayBuffer: async () => new Uint8Array(all).buffer,
  };
}

describe("responseBytes", () => {
  it.each([
    ["the announced length", "5"],
    ["more than announced", "3"],
    ["less than announced", "9"],
    ["no length", null],
    ["an unbelievable length", String(2 ** 40)],
  ])("keeps every byte in order with %s", async (_name, length) => {
    const bytes = await responseBytes(response([[1, 2], [3], [4, 5]], length));
    expect(Array.from(bytes)).toEqual([1, 2, 3, 4, 5]);
  });
});
