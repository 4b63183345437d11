// Device pixels per CSS pixel of the page canvas. WebKitGTK zooms the whole page by the desktop's
// text scale (GDK_DPI_SCALE, the text scaling factor) and leaves that zoom out of
// devicePixelRatio: a canvas drawn at devicePixelRatio alone is stretched over more device pixels
// than it has and the drawing goes soft. The zoom shows as the window's width over the page's.

type PageWindow = Pick<Window, "devicePixelRatio" | "innerWidth" | "outerWidth">;

export function canvasPixelRatio(win: PageWindow = window): number {
  const ratio = win.devicePixelRatio > 0 ? win.devicePixelRatio : 1;
  const zoom = win.innerWidth > 0 && win.outerWidth > 0 ? Math.round((win.outerWidth / win.innerWidth) * 100) / 100 : 1;
  return zoom > 1 ? ratio * zoom : ratio;
}
