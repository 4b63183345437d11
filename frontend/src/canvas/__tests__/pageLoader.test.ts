import { describe, expect, it } from "vitest";
import { loadPageImage, type PageLoadTarget } from "../pageLoader";
import { isGrey, type PageImage } from "../rgbaBody";
import { fakeFetcher, rgbaBody, silentLog } from "./fakeImages";

function target(current = () => true) {
  const events: string[] = [];
  const images: PageImage[] = [];
  const t: PageLoadTarget<string> = {
    isCurrent: current,
    isMounted: () => true,
    makeTexture: (img, zoom) => {
      images.push(img);
      return `${isGrey(img) ? "grey " : ""}${img.width}x${img.height}@${zoom}`;
    },
    showPage: (tex, zoom) => events.push(`page ${tex} at zoom ${zoom}`),
  };
  return { t, events, images };
}

function request(status: (url: string) => number, colourless = (_url: string) => false) {
  const net = fakeFetcher(status, true, colourless);
  const { lines, log } = silentLog();
  return {
    net,
    lines,
    req: { fetcher: net.fetcher, url: (route: string) => "http://h/korvanel" + route, documentId: "d", pageIndex: 2, log },
  };
}

describe("page load", () => {
  it.each([
    [3, "/rgba/page/d/2.png?zoom=3"],
    [0.303, "/rgba/page/d/2.png?zoom=0.303"],
  ])("shows the whole page at zoom %d with the RGBA Accept header", async (zoom, route) => {
    const r = request(() => 200);
    const { t, events } = target();
    expect(await loadPageImage(r.req, t, zoom)).toBe("page");
    expect(events).toEqual([`page 2x2@${zoom} at zoom ${zoom}`]);
    expect(r.net.calls.map((c) => [c.url, c.accept])).toEqual([["http://h/korvanel" + route, "application/x-mupdf-rgba"]]);
  });

  const all = "application/x-korvanel-grey, application/x-korvanel-rgba-runs, application/x-mupdf-rgba";
  const noGrey = "application/x-korvanel-rgba-runs, application/x-mupdf-rgba";
  it.each([
    ["the first image, a page without colour", { first: true, grey: true }, true, "grey 2x2@0.5", all],
    ["the first image, a page with colour: runs", { first: true, grey: true }, false, "2x2@0.5", all],
    ["the first image where grey cannot be drawn", { first: true, grey: false }, true, "2x2@0.5", noGrey],
    ["not the first image", "rgba", true, "2x2@0.5", "application/x-mupdf-rgba"],
  ] as const)("reads the body the answer's type names: %s", async (_name, bodies, colourless, texture, accept) => {
    const r = request(() => 200, () => colourless);
    const { t, events, images } = target();
    expect(await loadPageImage(r.req, t, 0.5, bodies)).toBe("page");
    expect(events).toEqual([`page ${texture} at zoom 0.5`]);
    expect(r.net.calls.map((c) => c.accept)).toEqual([accept]);
    // Runs or RGBA, the same pixels.
    if (!isGrey(images[0])) expect(Array.from(images[0].pixels)).toEqual(Array.from(rgbaBody(2, 2).subarray(16)));
  });

  it("answers too-large for 413 and fails on another status", async () => {
    const big = request(() => 413);
    expect(await loadPageImage(big.req, target().t, 3)).toBe("too-large");
    expect(await loadPageImage(big.req, target(() => false).t, 3)).toBe("stale");
    await expect(loadPageImage(request(() => 404).req, target().t, 3)).rejects.toThrow("Failed to fetch RGBA: 404");
  });

  // The image is rendered into the native cache by a command on a worker first, so the fetch
  // that the window's thread answers finds it there; a failed warming still fetches.
  it.each([
    ["warmed, then fetched", true, () => Promise.resolve(null), ["warm 2 at 3", "fetch /rgba/page/d/2.png?zoom=3"], "page"],
    ["warming failed, fetched all the same", true, () => Promise.reject("no"), ["warm 2 at 3", "fetch /rgba/page/d/2.png?zoom=3"], "page"],
    ["left while warming: never fetched", false, () => Promise.resolve(null), ["warm 2 at 3"], "stale"],
  ])("%s", async (_name, stillCurrent, warmed, order, outcome) => {
    const r = request(() => 200);
    const seen: string[] = [];
    let current = true;
    const req = {
      ...r.req,
      fetcher: (url: string, init: Parameters<typeof r.req.fetcher>[1]) => {
        seen.push(`fetch ${url.replace("http://h/korvanel", "")}`);
        return r.req.fetcher(url, init);
      },
      warm: (zoom: number) => {
        seen.push(`warm ${r.req.pageIndex} at ${zoom}`);
        current = stillCurrent;
        return warmed();
      },
    };
    expect(await loadPageImage(req, target(() => current).t, 3)).toBe(outcome);
    expect(seen).toEqual(order);
  });

  it("drops answers for a page no longer shown", async () => {
    const whole = request(() => 200);
    const stale = target(() => false);
    expect(await loadPageImage(whole.req, stale.t, 3)).toBe("stale");
    expect(stale.events).toEqual([]);
    expect(whole.lines).toContain("[usePdfRenderer] Stale load detected, dropping");
  });
});
