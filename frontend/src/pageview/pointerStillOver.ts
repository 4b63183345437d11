/**
 * Whether the pointer of a leave event still stands over `el` (or what it holds). WebKit ends a
 * pointer capture, as at every release of a press on the page, with a leave and an enter while
 * the pointer stays put (Chromium sends neither); such a leave is none. A leave onto something
 * laid over the element (a menu) or out of the window is one.
 */
export function pointerStillOver(el: Element, e: { clientX: number; clientY: number }): boolean {
  const under = el.ownerDocument.elementFromPoint(e.clientX, e.clientY);
  return under !== null && el.contains(under);
}
