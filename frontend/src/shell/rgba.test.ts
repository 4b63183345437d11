import { describe, expect, it } from "vitest";
import { bytesToBase64, base64ToBytes } from "./base64";
import { packedPixels, parseRgbaBody } from "./rgba";

function body(width: number, height: number, stride: number, magic = "MPXR", extra = 0): ArrayBuffer {
  const buf = new ArrayBuffer(16 + stride * height + extra);
  const v = new DataView(buf);
  for (let i = 0; i < 4; i++) v.setUint8(i, magic.charCodeAt(i));
  v.setUint32(4, width, true);
  v.setUint32(8, height, true);
  v.setUint32(12, stride, true);
  for (let i = 16; i < buf.byteLength; i++) v.setUint8(i, (i - 16) % 251);
  return buf;
}

describe("parseRgbaBody", () => {
  it("reads good bodies and refuses bad ones", () => {
    const cases: [string, ArrayBuffer, string | null][] = [
      ["packed", body(3, 2, 12), null],
      ["padded", body(3, 2, 16), null],
      ["wrong magic", body(3, 2, 12, "PNG!"), "not an RGBA body"],
      ["short stride", body(3, 2, 8), "size mismatch"],
      ["trailing bytes", body(3, 2, 12, "MPXR", 1), "size mismatch"],
      ["too short", new ArrayBuffer(8), "too short"],
    ];
    for (const [name, buf, err] of cases) {
      if (err) expect(() => parseRgbaBody(buf), name).toThrow(err);
      else expect(parseRgbaBody(buf).width, name).toBe(3);
    }
  });

  it("packs padded rows", () => {
    const img = parseRgbaBody(body(3, 2, 16));
    const packed = packedPixels(img);
    expect(packed.length).toBe(24);
    expect(Array.from(packed.subarray(12, 16))).toEqual([16, 17, 18, 19]);
    const tight = parseRgbaBody(body(3, 2, 12));
    expect(packedPixels(tight)).toBe(tight.pixels);
  });
});

describe("base64", () => {
  it("round-trips bytes of every value", () => {
    const bytes = new Uint8Array(300).map((_, i) => i % 256);
    expect(base64ToBytes(bytesToBase64(bytes))).toEqual(bytes);
    expect(bytesToBase64(new TextEncoder().encode("foobar"))).toBe("Zm9vYmFy");
  });
});
