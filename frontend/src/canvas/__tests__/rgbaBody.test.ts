import { describe, expect, it } from "vitest";
import { isGrey, readGreyBody, readRgbaBody, readRunsBody } from "../rgbaBody";
import { greyBody, rgbaBody, rgbaHeader, runsBody } from "./fakeImages";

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

describe("readGreyBody", () => {
  it.each([
    ["an RGBA body", rgbaBody(4, 2), "Invalid Grey header magic: 0x5258504d"],
    ["20000 pixels wide", rgbaHeader(20000, 1, 20000, "MPXG"), "Grey has invalid dimensions: 20000x1"],
    ["short stride", greyBody(5, 2, 4), "Grey stride too small: got 4, expected >= 5"],
    ["a stride WebGL cannot upload as it is", greyBody(5, 2, 6), "Grey stride not a multiple of 4: got 6"],
    ["truncated", greyBody(5, 2).subarray(0, 30), "Grey buffer truncated: got 30, expected >= 32"],
  ])("refuses a body: %s", (_name, bytes, message) => {
    expect(() => readGreyBody(bytes)).toThrow(message);
  });

  it("keeps the padded rows in place, one byte a pixel", () => {
    const body = greyBody(5, 2);
    const read = readGreyBody(body);
    expect(read).toMatchObject({ grey: true, width: 5, height: 2, stride: 8 });
    expect(isGrey(read) && !isGrey(readRgbaBody(rgbaBody(1, 1)))).toBe(true);
    expect(read.pixels.buffer).toBe(body.buffer);
    expect(Array.from(read.pixels)).toEqual([0, 1, 2, 3, 4, 0xee, 0xee, 0xee, 10, 11, 12, 13, 14, 0xee, 0xee, 0xee]);
  });
});

describe("readRunsBody", () => {
  const W = [255, 255, 255, 255];
  const R = [200, 10, 20, 255];
  const G = [0, 128, 0, 128];

  it("unpacks runs across rows and literal pixels into tight RGBA", () => {
    // 3 x 3: a run of four white over the first row's end, red and green, then three white.
    const read = readRunsBody(runsBody(3, 3, [{ run: 4, pixel: W }, { literal: [R, G] }, { run: 3, pixel: W }]));
    expect(read).toMatchObject({ width: 3, height: 3, stride: 12 });
    expect(isGrey(read)).toBe(false);
    expect(Array.from(read.pixels)).toEqual([W, W, W, W, R, G, W, W, W].flat());
  });

  it.each([
    ["too short", new Uint8Array(8), "RGBA runs response too short: 8 bytes"],
    ["an RGBA body", rgbaBody(2, 2), "Invalid RGBA runs header magic: 0x5258504d"],
    ["20000 pixels wide", rgbaHeader(20000, 1, 80000, "MPXE"), "RGBA runs has invalid dimensions: 20000x1"],
    ["padded rows", runsBody(2, 2, [{ run: 4, pixel: W }], 12), "RGBA runs stride must be 8: got 12"],
    ["an empty token", runsBody(2, 2, [{ word: 0 }, { run: 4, pixel: W }]), "RGBA runs token of 0 pixels at byte 16, 4 left"],
    ["an empty run", runsBody(2, 2, [{ word: 0x80000000, bytes: W }]), "RGBA runs token of 0 pixels at byte 16, 4 left"],
    ["a run past the end", runsBody(2, 2, [{ literal: [R] }, { run: 4, pixel: W }]), "RGBA runs token of 4 pixels at byte 24, 3 left"],
    ["too few pixels", runsBody(2, 2, [{ run: 3, pixel: W }]), "RGBA runs truncated: 3 of 4 pixels"],
    ["a literal cut short", runsBody(2, 2, [{ word: 4, bytes: [...W, ...W] }]), "RGBA runs truncated: 0 of 4 pixels"],
    ["a run without its pixel", runsBody(2, 2, [{ word: 0x80000004, bytes: [1, 2] }]), "RGBA runs truncated: 0 of 4 pixels"],
    ["bytes left over", runsBody(2, 2, [{ run: 4, pixel: W }, { word: 1 }]), "RGBA runs has 4 bytes after its pixels"],
  ])("refuses a body: %s", (_name, bytes, message) => {
    expect(() => readRunsBody(bytes)).toThrow(message);
  });

  it("reads a body that does not start at its buffer's start", () => {
    const body = runsBody(2, 1, [{ literal: [R, G] }]);
    const shifted = new Uint8Array(body.length + 3);
    shifted.set(body, 3);
    expect(Array.from(readRunsBody(shifted.subarray(3)).pixels)).toEqual([...R, ...G]);
  });
});
