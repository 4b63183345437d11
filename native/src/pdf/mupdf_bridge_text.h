/* The text side of the MuPDF bridge: page text, region text, characters with boxes, outlines,
 * metadata and grey renders for OCR.
 *
 * Same rules as mupdf_bridge.h: no MuPDF error leaves a function (failure is a null result or a
 * zero count), every returned block belongs to the caller until handed to its release function,
 * and a context is used by one thread at a time (callers serialise). Null handles or a null
 * required out-parameter give the failure result at once. OCR itself is not done here: the core
 * runs Tesseract on the grey renders. */
#ifndef KORVANEL_MUPDF_BRIDGE_TEXT_H
#define KORVANEL_MUPDF_BRIDGE_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "pdf/mupdf_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* MuPDF's plain-text rendering of the page (structured text, no flags). Returns a malloc'd block
 * of *out_len bytes followed by a NUL, or null with *out_len 0 for no text or any failure.
 * Release with mupdf_free_text. */
char *mupdf_extract_page_text(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len);

/* The same text, and in *out_chars the number of non-blank characters (code point above 32) in
 * the page's text blocks; *out_chars is -1 when the page could not be read. */
char *mupdf_extract_page_text_counted(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len,
                                      int *out_chars);

/* The text-layer characters of the page whose quad centres lie inside the rectangle x, y, w, h
 * (page space, ends included), line after line, each contributing line followed by one blank and
 * the last blank cut off. The block holds *out_len + 1 bytes and no NUL; null with *out_len 0
 * when nothing came out. *out_inside receives the number of inside characters (0 also on
 * failure), which tells the caller whether to fall back to OCR. Release with mupdf_free_text. */
char *mupdf_extract_text_in_region(bridge_context *ctx, bridge_document *doc, int32_t page, int *out_len,
                                   float x, float y, float w, float h, int *out_inside);

/* Frees a text block; null is ignored. */
void mupdf_free_text(char *text);

/* One text-layer character: its UTF-8 bytes and a NUL, then the quad's upper-left and lower-right
 * corners in page space. */
typedef struct PageTextChar {
  char utf8[8];
  float x0, y0, x1, y1;
} PageTextChar;

/* Every character with a code point of 32 or more in the page's text blocks, in MuPDF's order.
 * Returns the count and a malloc'd array in *out (null when the count is 0); 0 on any failure.
 * Release with mupdf_free_text_chars. */
int mupdf_get_page_text_chars(bridge_context *ctx, bridge_document *doc, int32_t page, PageTextChar **out);
void mupdf_free_text_chars(PageTextChar *chars);

/* One outline entry: a strdup'd title (null when the entry has none) and the page MuPDF resolved
 * (-1 when it leads to no page of the document). */
typedef struct bridge_outline_entry {
  char *title;
  int page;
} bridge_outline_entry;

/* The outline flattened depth-first in pre-order (each entry, then its sub-entries, then its next
 * sibling); the walk uses a heap stack, so depth costs no C stack. Returns the count and the array
 * in *out (left null when the count is 0); 0 for no outline or any failure. Release with
 * mupdf_free_outline_entries. */
int mupdf_get_outline(bridge_context *ctx, bridge_document *doc, bridge_outline_entry **out);
void mupdf_free_outline_entries(bridge_outline_entry *entries, int count);

/* Document metadata: the value of a MuPDF key ("format", "info:Title", ...) as a malloc'd
 * NUL-terminated text, or null when absent or on failure. Release with mupdf_free_text. */
char *mupdf_lookup_metadata(bridge_context *ctx, bridge_document *doc, const char *key);

/* Renders the page-space rectangle x0, y0 - x1, y1 of a page in 8-bit grey (white background) at
 * `scale` pixels per point. Returns a malloc'd block of *stride * *height bytes, or null: *status
 * is 9 when the pixel size is not within 1..16384 a side and 32,000,000 in all (checked before
 * anything is allocated), 10 when the work limit cut the drawing short, 4 for any other failure.
 * Release with mupdf_free_buffer. */
uint8_t *mupdf_render_region_gray(bridge_context *ctx, bridge_document *doc, int32_t page, float x0, float y0,
                                  float x1, float y1, float scale, int32_t *width, int32_t *height,
                                  int32_t *stride, int *status);

#ifdef __cplusplus
}
#endif

#endif
