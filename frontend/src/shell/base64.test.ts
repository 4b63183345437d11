import { describe, expect, it } from "vitest";
import { bytesToBase64, base64ToBytes } from "./base64";

describe("base64", () => {
  it("round-trips bytes of every value", () => {
    const bytes = new Uint8Array(300).map((_, i) => i % 256);
    expect(base64ToBytes(bytesToBase64(bytes))).toEqual(bytes);
    expect(bytesToBase64(new TextEncoder().encode("foobar"))).toBe("Zm9vYmFy");
  });
});
