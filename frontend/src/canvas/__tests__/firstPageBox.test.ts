import { describe, expect, it } from "vitest";
import type { InvokeFn } from "../canvasProps";
import { imageFitsBox } from "../firstImage";
import { closePdfs, forgetPageBox, knownPageBox, openPdf, takeFirstImage, type GivenImage } from "../firstPageBox";
import type { PageBox } from "../pageBox";

/** open_file answers held until `answer` or `fail` is called, in any order. */
function nativeOpen() {
  const calls: {
    args: Record<string, unknown>;
    answer(count: number, box: PageBox | null, image?: GivenImage): void;
    fail(e: string): void;
  }[] = [];
  const invoke = ((command: string, args: Record<string, unknown>) => {
    expect(command).toBe("open_file");
    return new Promise<unknown>((resolve, reject) =>
      calls.push({
        args,
        answer: (count, box, image) => resolve({ page_count: count, first_page_box: box, ...(image ? { first_image: image } : {}) }),
        fail: reject,
      }),
    );
  }) as InvokeFn;
  return { invoke, calls };
}

const LETTER: PageBox = [0, 0, 612, 792];
const SHEET: PageBox = [0, 0, 2592, 1728];

describe("first page box from the open", () => {
  it("keeps page 0's box of the file opened, asked for with the open", async () => {
    const n = nativeOpen();
    const opened = openPdf(n.invoke, "a", "/plans/a.pdf");
    expect(n.calls[0].args).toEqual({ id: "a", path: "/plans/a.pdf", withFirstPageBox: true });
    n.calls[0].answer(5, LETTER);
    expect(await opened).toBe(5);
    expect([knownPageBox("a", 0), knownPageBox("a", 1), knownPageBox("other", 0)]).toEqual([LETTER, null, null]);
  });

  it("forgets the box of the file an id named before, at once and when the new open fails", async () => {
    const n = nativeOpen();
    const first = openPdf(n.invoke, "b", "/plans/b.pdf");
    n.calls[0].answer(5, LETTER);
    await first;
    const again = openPdf(n.invoke, "b", "/plans/sheet.pdf");
    expect(knownPageBox("b", 0)).toBeNull(); // the native side may already show the new file
    n.calls[1].answer(1, SHEET);
    await again;
    expect(knownPageBox("b", 0)).toEqual(SHEET);
    const failing = openPdf(n.invoke, "b", "/plans/gone.pdf");
    n.calls[2].fail("File not found: /plans/gone.pdf");
    await expect(failing).rejects.toBe("File not found: /plans/gone.pdf");
    expect(knownPageBox("b", 0)).toBeNull();
  });

  it.each([
    ["in the order sent", [0, 1]],
    ["in the other order", [1, 0]],
  ])("keeps no box when two opens of one id overlap, answered %s", async (_, order) => {
    const n = nativeOpen();
    const id = `c-${order.join("")}`;
    const opens = [openPdf(n.invoke, id, "/plans/a.pdf"), openPdf(n.invoke, id, "/plans/sheet.pdf")];
    for (const i of order) {
      n.calls[i].answer(i + 1, i ? SHEET : LETTER);
      await opens[i];
      expect(knownPageBox(id, 0)).toBeNull();
    }
    // Once they are done, an open on its own keeps its box again.
    const alone = openPdf(n.invoke, id, "/plans/a.pdf");
    n.calls[2].answer(5, LETTER);
    await alone;
    expect(knownPageBox(id, 0)).toEqual(LETTER);
  });

  it.each([
    ["no page 0", null],
    ["a malformed box", [0, 0, 612] as unknown as PageBox],
  ])("keeps nothing for %s, and forgets on request", async (_, box) => {
    const n = nativeOpen();
    const opened = openPdf(n.invoke, "d", "/plans/d.pdf");
    n.calls[0].answer(0, box);
    expect(await opened).toBe(0);
    expect(knownPageBox("d", 0)).toBeNull();
    const next = openPdf(n.invoke, "e", "/plans/e.pdf");
    n.calls[1].answer(2, LETTER);
    await next;
    forgetPageBox("e");
    expect(knownPageBox("e", 0)).toBeNull();
  });
});

describe("first image from the open", () => {
  const ask = { width: 1280, height: 800, dpr: 1, accept: "application/x-mupdf-rgba" };
  const image: GivenImage = { zoom: 0.9100000262260437, type: "application/x-korvanel-grey", body: "AQID" };

  it("asks for it with the canvas on screen and gives it once, for page 0 at its zoom only", async () => {
    const cases: [string, number, number, boolean][] = [
      // what is taken first, page and zoom, and whether that gives the image
      ["at its zoom", 0, 0.91, true],
      ["at another zoom (the canvas was resized)", 0, 0.912, false],
      ["for page 1", 1, 0.91, false],
    ];
    for (const [what, page, zoom, gives] of cases) {
      const n = nativeOpen();
      const id = `img-${what}`;
      const opened = openPdf(n.invoke, id, "/plans/a.pdf", ask);
      expect(n.calls[0].args).toEqual({ id, path: "/plans/a.pdf", withFirstPageBox: true, firstImage: ask });
      n.calls[0].answer(5, LETTER, image);
      await opened;
      const taken = takeFirstImage(id, page, zoom);
      expect(taken, what).toEqual(gives ? { type: image.type, bytes: new Uint8Array([1, 2, 3]) } : null);
      // Given or passed over at page 0, it is gone; page 1 leaves page 0's.
      expect(takeFirstImage(id, 0, 0.91) !== null, what).toBe(page === 1);
    }
  });

  it("keeps none when opens of the id overlap, and forgets it with the box", async () => {
    const n = nativeOpen();
    const opens = [openPdf(n.invoke, "ov", "/plans/a.pdf", ask), openPdf(n.invoke, "ov", "/plans/b.pdf", ask)];
    n.calls[1].answer(5, LETTER, image);
    n.calls[0].answer(5, LETTER, image);
    await Promise.all(opens);
    expect(takeFirstImage("ov", 0, 0.91)).toBeNull();
    const alone = openPdf(n.invoke, "fg", "/plans/a.pdf", ask);
    n.calls[2].answer(5, LETTER, image);
    await alone;
    forgetPageBox("fg");
    expect(takeFirstImage("fg", 0, 0.91)).toBeNull();
  });
});

describe("a close and an open of one id", () => {
  it("the open waits for the close under way, so the close cannot take the document it opens", async () => {
    const sent: string[] = [];
    let closed = () => {};
    const invoke = ((command: string, args: Record<string, unknown>) => {
      sent.push(`${command} ${JSON.stringify(args.ids ?? args.id)}`);
      if (command === "close_documents") return new Promise<unknown>((r) => (closed = () => r(null)));
      return Promise.resolve({ page_count: 1, first_page_box: LETTER });
    }) as InvokeFn;
    const closing = closePdfs(invoke, ["x", "y"]);
    const reopened = openPdf(invoke, "x", "/plans/x.pdf");
    const other = openPdf(invoke, "z", "/plans/z.pdf");
    await other;
    expect(sent).toEqual(['close_documents ["x","y"]', 'open_file "z"']);
    closed();
    await closing;
    expect(await reopened).toBe(1);
    expect(sent).toEqual(['close_documents ["x","y"]', 'open_file "z"', 'open_file "x"']);
    expect(knownPageBox("x", 0)).toEqual(LETTER);
  });
});

describe("an image checked against the page box", () => {
  it.each([
    [{ width: 557, height: 721 }, LETTER, 0.91, true], // 556.92 x 720.72 rounded
    [{ width: 1836, height: 2376 }, LETTER, 3, true],
    [{ width: 1081, height: 721 }, SHEET, 0.417, true], // 1080.86 x 720.58
    [{ width: 721, height: 557 }, LETTER, 0.91, false], // the page turned
    [{ width: 1836, height: 2376 }, SHEET, 3, false], // another file
    [{ width: 559, height: 721 }, LETTER, 0.91, false],
  ])("%o of box %o at zoom %d fits: %s", (image, box, zoom, fits) => {
    expect(imageFitsBox(image, box, zoom)).toBe(fits);
  });
});
