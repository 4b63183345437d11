import { describe, expect, it } from "vitest";
import { readRgbaBody } from "../rgbaBody";
import { rgbaBody, rgbaHeader } from "./fakeImages";

describe("readRgbaBody", () => {
  it.each([
    ["too short", new Uint8Array(8), "RGBA response too short: 8 bytes"],
    ["other magic", rgbaBody(2, 2, 8, 7, "PNG!"), "Invalid RGBA header magic: 0x21474e50"],
    ["20000 pixels wide", rgbaHeader(20000, 1), "RGBA has invalid dimensions: 20000x1 (max 16384px per side, 32000000px total)"],
    ["too many pixels", rgbaHeader(8000, 4001), "RGBA has invalid dimensions: 8000x4001"],
    ["zero height", rgbaBody(3, 0), "RGBA has invalid dimensions: 3x0"],
    ["short stride", rgbaBody(3, 2, 8), "RGBA stride too small: got 8, expected >= 12"],
    ["truncated", rgbaBody(3, 2).subarray(0, 30), "RGBA buffer truncated: got 30, expected >= 40"],
  ])("refuses a body: %s", (_name, bytes, message) => {
    expect(() => readRgbaBody(bytes)).toThrow(message);
  });

  it("names its label in the message", () => {
    expect(() => readRgbaBody(new Uint8Array(3), "RGBA tile")).toThrow("RGBA tile response too short: 3 bytes");
  });

  it("uses tight rows in place and compacts padded ones", () => {
    const tight = rgbaBody(3, 2);
    const read = readRgbaBody(tight);
    expect(read).toMatchObject({ width: 3, height: 2, stride: 12 });
    expect(read.pixels.buffer).toBe(tight.buffer);
    expect(read.pixels.byteOffset).toBe(16);

    const padded = readRgbaBody(rgbaBody(3, 2, 20, 9));
    expect(padded).toMatchObject({ width: 3, height: 2, stride: 20 });
    expect(padded.pixels.length).toBe(24);
    expect(Array.from(padded.pixels.subarray(12, 16))).toEqual([9, 255, 255, 255]);
    expect(padded.pixels.includes(0xee)).toBe(false);
  });
});
