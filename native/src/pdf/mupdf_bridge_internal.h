/* The bridge's own records, shared by its C files (rendering, text, writing). Never included
 * from C++: the C++ side sees only the opaque handles of mupdf_bridge.h. */
#ifndef KORVANEL_MUPDF_BRIDGE_INTERNAL_H
#define KORVANEL_MUPDF_BRIDGE_INTERNAL_H

#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "pdf/mupdf_bridge.h"

#define CACHE_SLOTS 32
/* What the display lists of all open documents may hold together. A list holds the page's whole
 * content, so its size follows the drawing (about 20 bytes a stroke: a CAD print 0.3-0.5 MB, a
 * sheet of millions of strokes tens of MB) and 32 slots alone bound nothing; this keeps the sheet
 * shown, both neighbours and more of the sheets paged through. One budget for the process, not
 * one per document: a plan set split into 40 files must not hold 40 budgets. */
#define DISPLAY_LIST_BUDGET ((size_t)128 << 20)

struct bridge_context {
  fz_context *ctx;      /* a clone of the process's base context: one store, allocator and locks */
  char save_error[256]; /* MuPDF's message for the last failed save */
  int line_art_only;    /* RGBA renders leave text out (the auto-count's fine check) */
};

typedef struct display_list_entry {
  int32_t page;
  fz_display_list *list; /* one reference, owned by the slot */
  float bounds[4];       /* fz_bound_page when the list was built */
  int64_t last_used;     /* monotonic ns of the last lookup or build */
  size_t bytes;          /* what building the list added to the process's MuPDF heap */
} display_list_entry;

struct bridge_document {
  fz_document *document;
  FILE *source; /* the opened document's file (MuPDF reads it but does not close it); null for a new one */
  /* The display lists: guarded by the bridge's one list lock (mupdf_bridge.c), which also keeps
   * the budget shared by every document. */
  display_list_entry entries[CACHE_SLOTS];
  int32_t count; /* slots 0..count-1 are used, in the order they were first filled */
  size_t list_bytes; /* the sum of the used slots' bytes */
  struct bridge_document *lists_prev, *lists_next; /* the documents holding lists, while count > 0 */
  pthread_mutex_t lock; /* the spool's opening and size */
  int flat_page_tree; /* made by mupdf_create_pdf: its pages are the top node's kids, in order */
  FILE *spool;        /* stream data kept out of memory until the save (mupdf_bridge_spool.c) */
  int64_t spool_size;
  int spool_failed;   /* the spool could not be made or written: streams stay in memory */
  int spool_attached; /* the spool is the document's file, during a save */
};

/* Helpers shared by the bridge's C files. */

/* The stream object `dict` (which gets its /Length here) with its data in the document's spool,
 * or null, having added nothing, when the spool cannot take it: the caller then keeps the data
 * in memory. Throws only as pdf_add_object does. */
pdf_obj *bridge_add_spooled_stream(fz_context *fz, bridge_document *doc, pdf_document *pdf, const uint8_t *data,
                                   size_t count, pdf_obj *dict);
/* The same for data already in the spool (mupdf_spool_data): count bytes at offset `at`. */
/* Whether count bytes at `at` lie within what was spooled (the stream's end aside). */
int bridge_in_spool(bridge_document *doc, int64_t at, size_t count);
pdf_obj *bridge_add_spooled_object(fz_context *fz, pdf_document *pdf, int64_t at, size_t count, pdf_obj *dict);
/* Around a save: the spool becomes the document's file so that MuPDF reads spooled streams from
 * it, and stops being it afterwards. Detaching without an attach does nothing. */
void bridge_attach_spool(fz_context *fz, bridge_document *doc, pdf_document *pdf);
void bridge_detach_spool(fz_context *fz, bridge_document *doc, pdf_document *pdf);
/* Closes (and so deletes) the spool; null-safe on an unused one. */
void bridge_close_spool(bridge_document *doc);

/* A cookie that MuPDF's work is cut short on once the process's work limit (15 s unless set)
 * has passed since bridge_deadline_start; meanwhile the thread's MuPDF allocations are limited
 * too (2 GiB unless set). */
typedef struct bridge_deadline {
  fz_cookie cookie;
  int64_t due_ns;
  int armed;
  struct bridge_deadline *prev, *next; /* the armed deadlines, guarded by the watch's lock */
} bridge_deadline;
void bridge_deadline_start(bridge_deadline *d);
/* Disarms the deadline and lifts the memory limit (again is harmless); 1 when either was reached,
 * so the work was cut short. */
int bridge_deadline_stop(bridge_deadline *d);
/* From now on the calling thread's MuPDF allocations may add at most `bytes` (0: no limit); sets
 * back whether one was refused. In mupdf_bridge.c, beside the allocator. */
void bridge_limit_thread_heap(int64_t bytes);
int bridge_thread_heap_refused(void);
/* Marks the thread's work as cut short by the memory limit. */
void bridge_refuse_thread_work(void);
/* The most MuPDF memory one page's work may take (2 GiB unless set). */
int64_t bridge_work_memory_limit(void);
/* fz_new_draw_device that cuts the work short at an image too large to decode within the memory
 * limit or a tiling pattern of more than 2^24 cells. Throws. */
fz_device *bridge_new_draw_device(fz_context *fz, fz_matrix ctm, fz_pixmap *pix);
/* fz_run_page and fz_run_display_list within the work limit. Throw FZ_ERROR_ABORT when the limit
 * cut the work short, and whatever MuPDF throws. */
void bridge_run_page_timed(fz_context *fz, fz_page *page, fz_device *dev, fz_matrix ctm);
void bridge_run_list_timed(fz_context *fz, fz_display_list *list, fz_device *dev, fz_matrix ctm, fz_rect scissor);
/* The page run as it stands into `dev` within the work limit, then the device closed; `dev` is
 * dropped either way. Throws as bridge_run_page_timed. */
void bridge_run_page_closing(fz_context *fz, fz_page *page, fz_device *dev);
/* The status of a failed render: MUPDF_ERR_TIME for work cut short, else MUPDF_ERR_RENDER, never
 * replacing a code already set. Call in fz_catch. */
static inline void bridge_fail_render(fz_context *fz, int *status) {
  if (*status != MUPDF_OK) return;
  *status = fz_caught(fz) == FZ_ERROR_ABORT ? MUPDF_ERR_TIME : MUPDF_ERR_RENDER;
}

static inline int bridge_usable(bridge_context *ctx, bridge_document *doc) { return ctx && doc && doc->document; }

/* MuPDF 1.21 refuses a negative number only deep in its page-tree walk, after shifting it (-1 is
 * reported as "cannot find page 0"); refuse it here so the rule does not rest on that. Throws. */
static inline fz_page *bridge_load_page(fz_context *fz, fz_document *document, int32_t page) {
  if (page < 0) fz_throw(fz, FZ_ERROR_GENERIC, "invalid page number: %d", page);
  return fz_load_page(fz, document, page);
}

/* extent * zoom + 0.5 in float, truncated; NaN counts as 0 and out-of-range values saturate, so a
 * zoom like 1e50 is refused instead of overflowing. */
static inline int32_t bridge_pixel_extent(float extent, float zoom) {
  float v = extent * zoom + 0.5f;
  if (isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return (int32_t)v;
}

/* Each side 1..16384 pixels and at most 32,000,000 pixels in all. */
static inline int bridge_size_in_range(int32_t w, int32_t h) {
  return w >= 1 && w <= MUPDF_MAX_RENDER_SIDE && h >= 1 && h <= MUPDF_MAX_RENDER_SIDE &&
         (int64_t)w * h <= MUPDF_MAX_RENDER_PIXELS;
}

#endif
