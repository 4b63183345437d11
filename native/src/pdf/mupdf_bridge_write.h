/* mupdf_bridge_write: building a new PDF from pages of another one and drawing over its pages.
 *
 * Same rules as mupdf_bridge.h: no longjmp leaves these functions; failure is a null/zero result
 * or a status code (0 success, 5 save, 6 drawing, 7 creation, 8 page copy and overlays).
 *
 * Coordinates of an overlay are MuPDF page space in points (origin at the top-left of the page as
 * displayed, y down), as for page bounds and renders. Colours and opacities run from 0 to 1.
 *
 * Ownership: a document from mupdf_create_pdf is released with mupdf_drop_document. An overlay
 * belongs to the caller until mupdf_end_overlay (writes it into the page) or
 * mupdf_discard_overlay (drops it unwritten); either frees it, exactly one must be called, and the
 * document must outlive the overlay. An overlay, its document and every sibling opened on the same
 * context are used by one thread at a time. */
#ifndef KORVANEL_MUPDF_BRIDGE_WRITE_H
#define KORVANEL_MUPDF_BRIDGE_WRITE_H

#include <stdint.h>

#include "pdf/mupdf_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bridge_overlay bridge_overlay;

/* A new empty PDF on the context, or null with *status = 7. */
bridge_document *mupdf_create_pdf(bridge_context *ctx, int *status);

typedef struct bridge_page_copier bridge_page_copier;

/* Appends page `page` of `src` after the last page of `dst`; both must be PDFs opened on `ctx`.
 * 1 with *status = 0, or 0 with *status = 8.
 *
 * `*copier` remembers what was already copied from one source into `dst`, so that objects the
 * source's pages share (fonts, images) are copied once. It starts null and is made, or made anew
 * for another source, by this call; it belongs to the caller, who releases it with
 * mupdf_drop_page_copier before dropping `dst`. */
int mupdf_copy_page(bridge_context *ctx, bridge_page_copier **copier, bridge_document *dst, bridge_document *src,
                    int32_t page, int *status);
/* Null is ignored. */
void mupdf_drop_page_copier(bridge_context *ctx, bridge_page_copier *copier);

/* Saves the PDF to `path` with compressed streams (written in place: callers wanting atomic
 * replacement save to a temporary path and rename). Returns 0 or 5. */
int mupdf_save_document(bridge_context *ctx, bridge_document *doc, const char *path);
/* MuPDF's message for the last save that returned 5 on this context ("" when there is none); the
 * text belongs to the context and lasts until its next save. */
const char *mupdf_last_save_error(bridge_context *ctx);

/* Starts drawing over page `page`; the overlay, or null with *status = 8. */
bridge_overlay *mupdf_begin_overlay(bridge_context *ctx, bridge_document *doc, int32_t page, int *status);

/* The overlay's page bounds in page space (as mupdf_get_page_bounds gives them), found without
 * looking the page up again. 0 for a null overlay or a null output. */
int mupdf_overlay_page_bounds(const bridge_overlay *ov, float out[4]);

/* A filled (fill != 0, non-zero winding) or stroked rectangle. Returns 0 (also for a null overlay,
 * which draws nothing) or 6. */
int mupdf_overlay_draw_rect(bridge_context *ctx, bridge_overlay *ov, int32_t fill, float x, float y, float w,
                            float h, float line_width, float r, float g, float b, float alpha);

/* UTF-8 text in the overlay's standard font, baseline starting at (x, y), opaque. Returns 0 (also
 * for a null overlay or text), or 6 on failure or when no standard font could be loaded. */
int mupdf_overlay_draw_text(bridge_context *ctx, bridge_overlay *ov, const char *text, float x, float y, float size,
                            float r, float g, float b);

/* Width in points of the text's glyph box at `size`; 0 for the empty text or on any failure. */
float mupdf_overlay_measure_text(bridge_context *ctx, bridge_overlay *ov, const char *text, float size);

/* Decodes `bytes` as an image (any format MuPDF reads) and fills the rectangle x, y, w, h with it
 * at the given opacity. Returns 0 (also for a null overlay, null bytes or count < 1: nothing drawn)
 * or 6. The bytes stay owned by the caller. */
int mupdf_overlay_draw_image(bridge_context *ctx, bridge_overlay *ov, const uint8_t *bytes, int32_t count, float x,
                             float y, float w, float h, float alpha);

/* An RGB image with a soft mask, both given as zlib streams of rows filtered with the PNG "Up"
 * predictor (a filter byte, then width * 3 or width bytes per row): the PDF stores them as they
 * are, with no decoding. The image fills the rectangle x, y, w, h, drawn beneath everything drawn
 * on the overlay otherwise. Returns 0 (also for a null overlay or an empty image: nothing drawn)
 * or 6. The bytes stay owned by the caller.
 *
 * The streams go to a temporary file of the document (memory when it cannot be made), read back
 * by mupdf_save_document: until then the document's images are written only, never read. */
int mupdf_overlay_draw_deflated_rgba(bridge_context *ctx, bridge_overlay *ov, const uint8_t *rgb, size_t rgb_count,
                                     const uint8_t *alpha, size_t alpha_count, int32_t width, int32_t height, float x,
                                     float y, float w, float h);

/* Writes `count` bytes to the temporary file of the document `doc` (made by mupdf_create_pdf) and
 * returns where they start there, for mupdf_overlay_draw_spooled_rgba; -1 when the file cannot be
 * made or written (the data is then drawn from memory). Safe on any thread, alongside the
 * document's other calls and other spooling: it takes no context and only the document's
 * short-held internal lock. The bytes stay owned by the caller. */
int64_t mupdf_spool_data(bridge_document *doc, const uint8_t *data, size_t count);

/* mupdf_overlay_draw_deflated_rgba for streams already spooled by mupdf_spool_data on the
 * overlay's document, given by offset and size. Same results. */
int mupdf_overlay_draw_spooled_rgba(bridge_context *ctx, bridge_overlay *ov, int64_t rgb_at, size_t rgb_count,
                                    int64_t alpha_at, size_t alpha_count, int32_t width, int32_t height, float x,
                                    float y, float w, float h);

/* Writes the overlay into its page and frees it (also on failure). Returns 0 (also for null) or 8.
 * The drawing goes into a form XObject with its own resources, so the page's own resource names
 * are never touched; the page's content is wrapped in q/Q before it. */
int mupdf_end_overlay(bridge_context *ctx, bridge_overlay *ov);

/* Frees an overlay without writing it into its page; null is ignored. */
void mupdf_discard_overlay(bridge_context *ctx, bridge_overlay *ov);

#ifdef __cplusplus
}
#endif

#endif
