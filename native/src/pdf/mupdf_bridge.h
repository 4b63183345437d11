/* mupdf_bridge: a flat C layer over MuPDF.
 *
 * MuPDF reports errors by longjmp; no such jump may cross a C++ frame. Every entry point runs its
 * MuPDF calls inside one fz_try frame and reports failure as a null/zero result and, where it has
 * one, a status code (0 success; see kv_bridge_status).
 *
 * Ownership: every handle and buffer returned belongs to the caller until it is handed to its
 * release function (mupdf_drop_context, mupdf_drop_document, mupdf_free_buffer). A document must be
 * dropped, with the context it was opened on, before that context is dropped.
 *
 * Threads: a context, and everything made from it, may be used by one thread at a time only. The
 * bridge does not enforce this; callers serialise (MuPdfDoc holds a mutex around every call). The
 * one exception is a kept page list (mupdf_keep_page_list): it is drawn on the calling thread's
 * own context, so drawing it may overlap with any call on its document.
 */
#ifndef KORVANEL_MUPDF_BRIDGE_H
#define KORVANEL_MUPDF_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum kv_bridge_status {
  MUPDF_OK = 0,
  MUPDF_ERR_OPEN = 2,
  MUPDF_ERR_RENDER = 4,
  MUPDF_ERR_SAVE = 5,
  MUPDF_ERR_DRAW = 6,
  MUPDF_ERR_CREATE = 7,
  MUPDF_ERR_PAGE_COPY = 8,
  MUPDF_ERR_SIZE = 9,
  MUPDF_ERR_TIME = 10 /* the page's drawing passed the work limits of time or memory */
};

/* Largest render: each side at most 16384 pixels and at most 32,000,000 pixels in all. */
#define MUPDF_MAX_RENDER_SIDE 16384
#define MUPDF_MAX_RENDER_PIXELS 32000000LL

typedef struct bridge_context bridge_context;
typedef struct bridge_document bridge_document;

/* Returns a new context, or null. Every context shares the process's one resource store (256 MiB
 * for all documents together), glyph cache and document handlers, behind MuPDF's locks; each has
 * its own error stack, so each is used by one thread at a time. Owned by the caller; release with
 * mupdf_drop_context. Never throws. */
bridge_context *mupdf_new_context(void);
/* Drops the context and frees the handle; null is ignored. */
void mupdf_drop_context(bridge_context *ctx);

/* Opens any document MuPDF can read. Returns a new document owned by the caller (release with
 * mupdf_drop_document on the same context), or null with *status = 2. */
bridge_document *mupdf_open_document(bridge_context *ctx, const char *path, int *status);
/* Drops the cached display lists and the document; null is ignored. */
void mupdf_drop_document(bridge_context *ctx, bridge_document *doc);

/* Page count; 0 for a null document or on any MuPDF error. */
int32_t mupdf_get_page_count(bridge_context *ctx, bridge_document *doc);
/* Page bounds in points; 1 on success, 0 otherwise (outputs then untouched). Does not use the
 * display-list cache. */
int mupdf_get_page_bounds(bridge_context *ctx, bridge_document *doc, int32_t page, float *x0, float *y0,
                          float *x1, float *y1);

/* How far the page is turned for display (a PDF page's /Rotate), in clockwise quarter turns 0..3;
 * pages of other kinds are never turned. 1 on success, 0 otherwise (output then untouched). */
int mupdf_get_page_turn(bridge_context *ctx, bridge_document *doc, int32_t page, int *quarter_turns);

/* Builds page `page`'s display list into the document's cache (if it is not there yet), so that
 * the page's first render only draws. 1 on success, 0 otherwise (nothing cached). */
int mupdf_prepare_page(bridge_context *ctx, bridge_document *doc, int32_t page);

/* Frees a buffer returned by a render function; null is ignored. */
void mupdf_free_buffer(uint8_t *buffer);

/* Render functions. *status must hold 0 on entry. On success it stays 0 and the size outputs are
 * written; on failure the result is null, *status is 9 (size out of range), 10 (the work limit
 * cut the drawing short) or 4, and the size outputs are untouched. The returned buffer is owned
 * by the caller (mupdf_free_buffer).
 *
 * RGBA: stride * height bytes of R, G, B, A rows (alpha 255), drawn from the display-list
 * cache. PNG: a complete 8-bit RGB PNG file, the page interpreted afresh. Tiles are
 * rectangles x, y, w, h in page space (points). */
uint8_t *mupdf_render_page_to_rgba(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                   int32_t *height, int32_t *stride, int *status, float zoom);
uint8_t *mupdf_render_tile_to_rgba(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                   int32_t *height, int32_t *stride, int *status, float zoom, float x, float y,
                                   float w, float h);
uint8_t *mupdf_render_page_to_png(bridge_context *ctx, bridge_document *doc, int32_t page, size_t *length,
                                  int *status, float zoom);
uint8_t *mupdf_render_tile_to_png(bridge_context *ctx, bridge_document *doc, int32_t page, size_t *length,
                                  int *status, float zoom, float x, float y, float w, float h);

/* Where an RGBA render draws: returns a writable block of at least `size` bytes that stays owned
 * by the caller, or null when it cannot. Must not throw or longjmp. */
typedef uint8_t *(*mupdf_pixel_sink)(void *user, size_t size);

/* The RGBA renders drawing straight into the sink's block (no copy of the pixels): returns that
 * block, or null with the status as above. The block is never freed by the bridge. */
uint8_t *mupdf_render_page_rgba_into(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                     int32_t *height, int32_t *stride, int *status, float zoom, mupdf_pixel_sink sink,
                                     void *user);
uint8_t *mupdf_render_tile_rgba_into(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                     int32_t *height, int32_t *stride, int *status, float zoom, float x, float y,
                                     float w, float h, mupdf_pixel_sink sink, void *user);

/* A page's display list held for drawing, with the drawing settings (anti-aliasing, thinnest
 * line, line art only) of the context it was kept on. */
typedef struct bridge_page_list bridge_page_list;

/* The page's list from the document's cache (built into it when missing), with a reference of the
 * caller's: release with mupdf_drop_page_list, on any thread. Called like the other functions on
 * ctx (serialised). Null on failure with *status 4, or 10 when the work limit cut the build short;
 * *status must hold 0 on entry. */
bridge_page_list *mupdf_keep_page_list(bridge_context *ctx, bridge_document *doc, int32_t page, int *status);
/* Null is ignored. */
void mupdf_drop_page_list(bridge_page_list *list);
/* Whether a tile of w x h points at `zoom` is within the render size limits. */
int mupdf_tile_size_in_range(float zoom, float w, float h);

/* The RGBA renders of a kept list into the sink's block, as mupdf_render_page_rgba_into and
 * mupdf_render_tile_rgba_into do, drawn on the calling thread's own MuPDF context: any number of
 * threads may draw lists of one document at once, while its context builds another. */
uint8_t *mupdf_draw_page_list_rgba_into(bridge_page_list *list, int32_t *width, int32_t *height, int32_t *stride,
                                        int *status, float zoom, mupdf_pixel_sink sink, void *user);
uint8_t *mupdf_draw_tile_list_rgba_into(bridge_page_list *list, int32_t *width, int32_t *height, int32_t *stride,
                                        int *status, float zoom, float x, float y, float w, float h,
                                        mupdf_pixel_sink sink, void *user);

/* Always 1: OCR is served by the Tesseract layer of the core. */
int mupdf_has_ocr_support(void);

/* The longest one page's interpretation or drawing may run, and the most MuPDF memory it may
 * take, before it is cut short and fails with status 10 (ms and bytes; 0 or less: the defaults of
 * 15 s and 2 GiB). Process-wide; for tests. */
void mupdf_set_work_limits(int32_t ms, int64_t bytes);

/* Test hooks on the display-list cache: number of used slots, and the page held by a slot (-1 for
 * an empty slot). Both take the cache lock. */
int32_t mupdf_debug_cached_list_count(bridge_document *doc);
int32_t mupdf_debug_cached_list_page(bridge_document *doc, int32_t slot);
/* The bytes a slot's list weighs (0 for an empty slot), with slot -1 those of all the document's
 * lists, and with a null document those of every document's lists. */
size_t mupdf_debug_cached_list_bytes(bridge_document *doc, int32_t slot);
/* Sets the most bytes the lists of all documents may hold together (0: the default of 128 MiB);
 * the next list built sheds the least recently used ones of any document beyond it. */
void mupdf_debug_set_list_budget(size_t bytes);
/* The bytes MuPDF holds in the process: display lists, the resource store, parsed objects. */
size_t mupdf_debug_heap_bytes(void);

#ifdef __cplusplus
}
#endif

#endif
