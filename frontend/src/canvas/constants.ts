// Numbers the page canvas is built around.

/** Pixels per PDF point of the page image and of fallback tiles; also world units per point. */
export const PAGE_ZOOM = 3;
export const PARALLEL_TILE_FETCHES = 4;
/** Side in pixels of a tile of a page too large for one image, drawn at the view's resolution:
 * small enough that the screen's tiles arrive one by one and fit the budget below. */
export const VIEW_TILE_PIXELS = 1024;
/** Texture bytes the tiles of one page may hold; the least recently needed go beyond it. */
export const TILE_TEXTURE_BUDGET = 256 * 1024 * 1024;

/** Longest the frames asked for while a page's first image loads wait for it (the page layer is
 * empty meanwhile; the loading indicator is not drawn by WebGL). */
export const FIRST_IMAGE_FRAME_HOLD_MS = 150;

/** Longest the neighbours' prefetch and the zoom-3 image wait for the frame that shows a page's
 * first image (a hidden page draws no frames). */
export const FOLLOW_UP_FRAME_LIMIT_MS = 100;

/** Stillness before the sharper tile of the visible area is fetched. */
export const HIGH_RES_DELAY_MS = 140;
/** Below this view scale the page image is sharp enough. */
export const HIGH_RES_MIN_SCALE = 1.25;
export const HIGH_RES_MAX_ZOOM = 72;

export const RGBA_MAX_SIDE = 16384;
export const RGBA_MAX_PIXELS = 32_000_000;

export const WHEEL_STEP = 1.2;
export const MIN_VIEW_SCALE = 0.1;
export const MAX_VIEW_SCALE = 20;
/** Screen pixels per frame while W, A, S or D is held. */
export const KEY_PAN_STEP = 15;
export const FIT_MARGIN = 0.9;

export const RGBA_ACCEPT = "application/x-mupdf-rgba";
/** The type of a page image without colour, one byte a pixel (asked for the first image only). */
export const GREY_TYPE = "application/x-korvanel-grey";
/** The type of a page image as runs of equal pixels, unpacked to RGBA (the first image only). */
export const RUNS_TYPE = "application/x-korvanel-rgba-runs";
/** The first image: grey when the page has no colour, else as runs when they are smaller, else RGBA. */
export const FIRST_IMAGE_ACCEPT = `${GREY_TYPE}, ${RUNS_TYPE}, ${RGBA_ACCEPT}`;
/** The same where grey textures cannot be drawn. */
export const FIRST_IMAGE_ACCEPT_NO_GREY = `${RUNS_TYPE}, ${RGBA_ACCEPT}`;
