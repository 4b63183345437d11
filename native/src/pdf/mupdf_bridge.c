/* The C side of the MuPDF bridge: contexts, documents with their display-list cache, page
 * geometry and rendering. Every MuPDF call sits inside an fz_try frame in this file, so no longjmp
 * ever leaves it. */
#define _GNU_SOURCE

#include "pdf/mupdf_bridge.h"

#include <fcntl.h>
#include <malloc.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mupdf/fitz.h>

#include "core/kernel_files.h"
#include "pdf/mupdf_bridge_internal.h"

#define STORE_LIMIT (256u << 20)

static int64_t now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* ---- contexts and documents ---- */

/* MuPDF's allocator: the system's, counting the bytes each block really takes, so that the
 * display-list cache knows what a list weighs (MuPDF does not tell). A list is weighed by what
 * its own thread allocated while building it: other threads render and decode meanwhile. */
static atomic_size_t heap_live; /* bytes MuPDF holds in this process */
static _Thread_local int64_t thread_heap_change;
/* While > 0, the most thread_heap_change may reach: one page's work may not take the machine's
 * memory (a million nested q operators, an image of a billion pixels). */
static _Thread_local int64_t thread_heap_ceiling;
static _Thread_local int thread_heap_refused;

static int heap_refused(size_t more) {
  if (thread_heap_ceiling <= 0 || thread_heap_change + (int64_t)more <= thread_heap_ceiling) return 0;
  thread_heap_refused = 1;
  return 1;
}

void bridge_limit_thread_heap(int64_t bytes) {
  thread_heap_ceiling = bytes > 0 ? thread_heap_change + bytes : 0;
  thread_heap_refused = 0;
}

int bridge_thread_heap_refused(void) { return thread_heap_refused; }

void bridge_refuse_thread_work(void) { thread_heap_refused = 1; }

static void count_block(size_t bytes, int added) {
  if (added) {
    atomic_fetch_add_explicit(&heap_live, bytes, memory_order_relaxed);
    thread_heap_change += (int64_t)bytes;
  } else {
    atomic_fetch_sub_explicit(&heap_live, bytes, memory_order_relaxed);
    thread_heap_change -= (int64_t)bytes;
  }
}

static void *counted_malloc(void *user, size_t size) {
  (void)user;
  if (heap_refused(size)) return NULL;
  void *p = malloc(size);
  if (p) count_block(malloc_usable_size(p), 1);
  return p;
}

static void counted_free(void *user, void *p) {
  (void)user;
  if (!p) return;
  count_block(malloc_usable_size(p), 0);
  free(p);
}

static void *counted_realloc(void *user, void *old, size_t size) {
  if (!old) return counted_malloc(user, size);
  if (size == 0) {
    counted_free(user, old);
    return NULL;
  }
  size_t before = malloc_usable_size(old);
  if (size > before && heap_refused(size - before)) return NULL;
  void *p = realloc(old, size);
  if (!p) return NULL; /* the old block stays, and so does its count */
  count_block(before, 0);
  count_block(malloc_usable_size(p), 1);
  return p;
}

static int register_handlers(fz_context *fz) {
  int ok = 1;
  fz_try(fz) fz_register_document_handlers(fz);
  fz_catch(fz) ok = 0;
  return ok;
}

/* Every context handed out is a clone of one base context that lives as long as the process, so
 * that all documents share one resource store (STORE_LIMIT in all, evicted across documents),
 * one glyph cache and the document handlers; MuPDF's locks make that sharing safe between the
 * threads that use the clones. The base itself is never used for work. */
static pthread_mutex_t mupdf_locks[FZ_LOCK_MAX];
static fz_context *base_context;
static pthread_once_t base_once = PTHREAD_ONCE_INIT;

static void lock_mupdf(void *user, int lock) {
  (void)user;
  pthread_mutex_lock(&mupdf_locks[lock]);
}

static void unlock_mupdf(void *user, int lock) {
  (void)user;
  pthread_mutex_unlock(&mupdf_locks[lock]);
}

static void make_base_context(void) {
  /* MuPDF takes its allocation lock around every malloc and free: held for a moment, taken all the
   * time by every rendering thread. Spinning briefly before sleeping keeps two renders side by
   * side from queueing on it. */
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  for (int i = 0; i < FZ_LOCK_MAX; i++) pthread_mutex_init(&mupdf_locks[i], &attr);
  pthread_mutexattr_destroy(&attr);
  fz_alloc_context alloc = {NULL, counted_malloc, counted_realloc, counted_free};
  fz_locks_context locks = {NULL, lock_mupdf, unlock_mupdf};
  fz_context *fz = fz_new_context_imp(&alloc, &locks, STORE_LIMIT, FZ_VERSION);
  if (fz && !register_handlers(fz)) {
    fz_drop_context(fz);
    fz = NULL;
  }
  base_context = fz;
}

bridge_context *mupdf_new_context(void) {
  pthread_once(&base_once, make_base_context);
  if (!base_context) return NULL;
  bridge_context *ctx = calloc(1, sizeof *ctx);
  if (!ctx) return NULL;
  ctx->ctx = fz_clone_context(base_context);
  if (!ctx->ctx) {
    free(ctx);
    return NULL;
  }
  return ctx;
}

void mupdf_drop_context(bridge_context *ctx) {
  if (!ctx) return;
  fz_drop_context(ctx->ctx);
  free(ctx);
}

/* MuPDF fails every page below a few hundred levels of the page tree, and finding out costs it
 * time that grows with the square of the depth (20 s a call at 100,000 levels). */
#define PAGE_TREE_MAX_DEPTH 1000

static int32_t count_page_leaves(fz_context *fz, pdf_document *pdf, int *deepest);

/* The file at `path` opened for reading if it is a regular one, else null. Opened here once and
 * handed to MuPDF as it is: MuPDF's own opening by name would wait for ever on a FIFO, or read
 * without end a kernel file, put in the place of the file that was checked a moment before. */
static FILE *open_source_file(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return NULL;
  struct stat st;
  FILE *file = NULL;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !kv_is_kernel_file(fd)) file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bridge_document *mupdf_open_document(bridge_context *ctx, const char *path, int *status) {
  FILE *source = ctx && path ? open_source_file(path) : NULL;
  if (!source) {
    if (status) *status = MUPDF_ERR_OPEN;
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  fz_document *document = NULL;
  bridge_document *doc = NULL;
  fz_stream *stream = NULL;
  fz_var(document);
  fz_var(doc);
  fz_var(stream);
  fz_try(fz) {
    stream = fz_open_file_ptr_no_close(fz, source);
    /* The name still picks the kind of document, as it does for an opening by name. */
    document = fz_open_document_with_stream(fz, path, stream);
    /* A file locked with a user password would otherwise open and render as blank pages. */
    if (fz_needs_password(fz, document) && !fz_authenticate_password(fz, document, ""))
      fz_throw(fz, FZ_ERROR_GENERIC, "Document needs a password");
    pdf_document *pdf = pdf_specifics(fz, document);
    if (pdf) {
      int deepest = 0;
      count_page_leaves(fz, pdf, &deepest);
      if (deepest > PAGE_TREE_MAX_DEPTH) fz_throw(fz, FZ_ERROR_GENERIC, "Page tree is too deep");
    }
    doc = calloc(1, sizeof *doc);
    if (!doc) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating bridge document");
    if (pthread_mutex_init(&doc->lock, NULL) != 0) fz_throw(fz, FZ_ERROR_GENERIC, "Failed to create document lock");
    doc->document = document;
    doc->source = source;
  }
  fz_always(fz) fz_drop_stream(fz, stream); /* the document holds its own reference */
  fz_catch(fz) {
    fz_drop_document(fz, document);
    free(doc);
    fclose(source);
    if (status) *status = MUPDF_ERR_OPEN;
    return NULL;
  }
  if (status) *status = MUPDF_OK;
  return doc;
}

static void release_document_lists(fz_context *fz, bridge_document *doc);

/* Without a context the MuPDF objects cannot be released, so a null context leaves the document
 * alone rather than half-freeing it. */
void mupdf_drop_document(bridge_context *ctx, bridge_document *doc) {
  if (!ctx || !doc) return;
  fz_context *fz = ctx->ctx;
  release_document_lists(fz, doc);
  pthread_mutex_destroy(&doc->lock);
  fz_drop_document(fz, doc->document);
  if (doc->source) fclose(doc->source);
  bridge_close_spool(doc);
  free(doc);
}

typedef struct tree_step {
  pdf_obj *node;
  int level;
} tree_step;

/* The page leaves reachable from the page tree's root, each object visited once (so cycles end),
 * and the deepest level reached (the root is level 0). Throws. */
static int32_t count_page_leaves(fz_context *fz, pdf_document *pdf, int *deepest) {
  const int objects = pdf_xref_len(fz, pdf);
  unsigned char *seen = NULL;
  tree_step *stack = NULL;
  int32_t leaves = 0;
  *deepest = 0;
  fz_var(seen);
  fz_var(stack);
  fz_try(fz) {
    seen = fz_calloc(fz, (size_t)objects + 1, 1);
    size_t depth = 0, room = 64;
    stack = fz_malloc_array(fz, room, tree_step);
    stack[depth++] = (tree_step){pdf_dict_getp(fz, pdf_trailer(fz, pdf), "Root/Pages"), 0};
    while (depth > 0) {
      const tree_step step = stack[--depth];
      pdf_obj *node = step.node;
      if (step.level > *deepest) *deepest = step.level;
      if (!pdf_is_dict(fz, node)) continue;
      const int num = pdf_to_num(fz, node);
      if (num > 0 && num <= objects) {
        if (seen[num]) continue;
        seen[num] = 1;
      }
      pdf_obj *kids = pdf_dict_get(fz, node, PDF_NAME(Kids));
      if (!pdf_is_array(fz, kids)) {
        leaves++;
        continue;
      }
      const int n = pdf_array_len(fz, kids);
      for (int i = n - 1; i >= 0; i--) {
        if (depth == room) {
          room *= 2;
          stack = fz_realloc_array(fz, stack, room, tree_step);
        }
        stack[depth++] = (tree_step){pdf_array_get(fz, kids, i), step.level + 1};
      }
    }
  }
  fz_always(fz) {
    fz_free(fz, stack);
    fz_free(fz, seen);
  }
  fz_catch(fz) fz_rethrow(fz);
  return leaves;
}

int32_t mupdf_get_page_count(bridge_context *ctx, bridge_document *doc) {
  if (!ctx || !doc || !doc->document) return 0;
  fz_context *fz = ctx->ctx;
  int32_t count = 0;
  fz_var(count);
  fz_try(fz) {
    count = fz_count_pages(fz, doc->document);
    /* MuPDF takes a PDF's page count from the root's /Count as written. Every page is an object of
     * its own, so a count above the number of objects is a lie (a small file claiming two billion
     * pages would have every page loop run for ever): count the pages the tree really holds. */
    pdf_document *pdf = pdf_specifics(fz, doc->document);
    if (pdf && count > pdf_xref_len(fz, pdf)) {
      int deepest = 0;
      const int32_t leaves = count_page_leaves(fz, pdf, &deepest);
      if (leaves < count) count = leaves;
    }
  }
  fz_catch(fz) count = 0;
  return count;
}

int mupdf_get_page_bounds(bridge_context *ctx, bridge_document *doc, int32_t page, float *x0, float *y0,
                          float *x1, float *y1) {
  if (!ctx || !doc || !doc->document || !x0 || !y0 || !x1 || !y1) return 0;
  fz_context *fz = ctx->ctx;
  fz_page *p = NULL;
  fz_rect r = fz_empty_rect;
  fz_var(r);
  fz_var(p);
  fz_try(fz) {
    p = bridge_load_page(fz, doc->document, page);
    r = fz_bound_page(fz, p);
  }
  fz_always(fz) fz_drop_page(fz, p);
  fz_catch(fz) return 0;
  *x0 = r.x0;
  *y0 = r.y0;
  *x1 = r.x1;
  *y1 = r.y1;
  return 1;
}

/* Where the page transform sends user space's x axis (y points down on screen). */
static int quarter_turns_of(fz_context *fz, fz_page *p) {
  pdf_page *pdf = pdf_page_from_fz_page(fz, p);
  if (!pdf) return 0;
  fz_rect box;
  fz_matrix ctm;
  pdf_page_transform(fz, pdf, &box, &ctm);
  if (fabsf(ctm.a) >= fabsf(ctm.b)) return ctm.a >= 0 ? 0 : 2;
  return ctm.b > 0 ? 1 : 3;
}

int mupdf_get_page_turn(bridge_context *ctx, bridge_document *doc, int32_t page, int *quarter_turns) {
  if (!ctx || !doc || !doc->document || !quarter_turns) return 0;
  fz_page *p = NULL;
  int ok = 1;
  fz_var(p);
  fz_try(ctx->ctx) {
    p = bridge_load_page(ctx->ctx, doc->document, page);
    *quarter_turns = quarter_turns_of(ctx->ctx, p);
  }
  fz_always(ctx->ctx) fz_drop_page(ctx->ctx, p);
  fz_catch(ctx->ctx) ok = 0;
  return ok;
}

void mupdf_free_buffer(uint8_t *buffer) { free(buffer); }

int mupdf_has_ocr_support(void) { return 1; }

/* ---- display-list cache ---- */

/* Null when the list cannot be built; *timed_out then tells whether the work limit cut it short. */
static fz_display_list *build_display_list(fz_context *fz, fz_document *document, int32_t page,
                                           float bounds[4], int *timed_out) {
  fz_page *p = NULL;
  fz_display_list *list = NULL;
  fz_var(p);
  fz_var(list);
  fz_try(fz) {
    p = bridge_load_page(fz, document, page);
    fz_rect r = fz_bound_page(fz, p);
    bounds[0] = r.x0;
    bounds[1] = r.y0;
    bounds[2] = r.x1;
    bounds[3] = r.y1;
    list = fz_new_display_list(fz, r);
    bridge_run_page_closing(fz, p, fz_new_list_device(fz, list));
  }
  fz_always(fz) fz_drop_page(fz, p);
  fz_catch(fz) {
    fz_drop_display_list(fz, list);
    *timed_out = fz_caught(fz) == FZ_ERROR_ABORT;
    return NULL;
  }
  return list;
}

/* One ledger for the display lists of every document: each document keeps up to CACHE_SLOTS
 * lists, and over the shared byte budget the least recently used list of any document goes.
 * `lists_lock` guards every document's slots, the chain of documents holding lists and the
 * totals; lists are built outside it. A list being drawn holds a reference of its own, so a build
 * on another document may evict it meanwhile: it is freed once the drawing lets go of it. All
 * contexts are clones of one base, so any of them may drop any document's list. */
static pthread_mutex_t lists_lock = PTHREAD_MUTEX_INITIALIZER;
static bridge_document *lists_first; /* documents with count > 0 */
static size_t lists_bytes;           /* the sum of their list_bytes */
static size_t lists_budget;          /* the most lists_bytes may reach; 0: DISPLAY_LIST_BUDGET */

/* Caller holds lists_lock. */
static void chain_document(bridge_document *doc) {
  if (doc->count > 0 || doc->lists_prev || lists_first == doc) return;
  doc->lists_prev = NULL;
  doc->lists_next = lists_first;
  if (lists_first) lists_first->lists_prev = doc;
  lists_first = doc;
}

/* Caller holds lists_lock; the document holds no list any more. */
static void unchain_document(bridge_document *doc) {
  if (doc->lists_prev) doc->lists_prev->lists_next = doc->lists_next;
  else if (lists_first == doc) lists_first = doc->lists_next;
  if (doc->lists_next) doc->lists_next->lists_prev = doc->lists_prev;
  doc->lists_prev = doc->lists_next = NULL;
}

/* Drops slot `i` of `doc`; the slots after it move down, so the used slots stay in the order they
 * were first filled. Caller holds lists_lock. */
static void drop_slot(fz_context *fz, bridge_document *doc, int32_t i) {
  fz_drop_display_list(fz, doc->entries[i].list);
  doc->list_bytes -= doc->entries[i].bytes;
  lists_bytes -= doc->entries[i].bytes;
  memmove(&doc->entries[i], &doc->entries[i + 1], (size_t)(doc->count - i - 1) * sizeof doc->entries[0]);
  doc->count--;
  memset(&doc->entries[doc->count], 0, sizeof doc->entries[0]);
  if (doc->count == 0) unchain_document(doc);
}

/* Least recently used slot of `doc`; on equal times the lowest index. */
static int32_t eviction_slot(const bridge_document *doc) {
  int32_t victim = 0;
  for (int32_t i = 1; i < doc->count; i++) {
    if (doc->entries[i].last_used < doc->entries[victim].last_used) victim = i;
  }
  return victim;
}

/* Over the budget the least recently used lists of any document go (on equal times the first
 * found), never `keep`, which its caller is about to draw. Caller holds lists_lock. */
static void shed_lists_over_budget(fz_context *fz, const fz_display_list *keep) {
  const size_t budget = lists_budget ? lists_budget : DISPLAY_LIST_BUDGET;
  while (lists_bytes > budget) {
    bridge_document *victim_doc = NULL;
    int32_t victim = -1;
    for (bridge_document *d = lists_first; d; d = d->lists_next) {
      for (int32_t i = 0; i < d->count; i++) {
        if (d->entries[i].list == keep) continue;
        if (!victim_doc || d->entries[i].last_used < victim_doc->entries[victim].last_used) {
          victim_doc = d;
          victim = i;
        }
      }
    }
    if (!victim_doc) return; /* only the list about to be drawn is left */
    drop_slot(fz, victim_doc, victim);
  }
}

static void release_document_lists(fz_context *fz, bridge_document *doc) {
  pthread_mutex_lock(&lists_lock);
  while (doc->count > 0) drop_slot(fz, doc, doc->count - 1);
  pthread_mutex_unlock(&lists_lock);
}

/* Caller holds lists_lock. The document's list of `page` with a reference for the caller, or
 * null when there is none. */
static fz_display_list *lookup_list(fz_context *fz, bridge_document *doc, int32_t page, float bounds[4]) {
  for (int32_t i = 0; i < doc->count; i++) {
    display_list_entry *e = &doc->entries[i];
    if (e->page == page && e->list) {
      e->last_used = now_ns();
      memcpy(bounds, e->bounds, sizeof e->bounds);
      return fz_keep_display_list(fz, e->list);
    }
  }
  return NULL;
}

/* The page's display list, built into the cache when it is not there. The caller owns one
 * reference to it (fz_drop_display_list when done); null when it cannot be built, with
 * *status set to MUPDF_ERR_TIME when the work limit cut the build short. A list cut short is never
 * kept: the page would stay half drawn. */
static fz_display_list *cached_list(bridge_context *ctx, bridge_document *doc, int32_t page, float bounds[4],
                                    int *status) {
  fz_context *fz = ctx->ctx;
  pthread_mutex_lock(&lists_lock);
  fz_display_list *found = lookup_list(fz, doc, page, bounds);
  pthread_mutex_unlock(&lists_lock);
  if (found) return found;

  const int64_t before = thread_heap_change;
  int timed_out = 0;
  fz_display_list *list = build_display_list(fz, doc->document, page, bounds, &timed_out);
  if (!list) {
    if (timed_out && *status == MUPDF_OK) *status = MUPDF_ERR_TIME;
    return NULL;
  }
  const int64_t after = thread_heap_change;

  pthread_mutex_lock(&lists_lock);
  int32_t slot;
  if (doc->count < CACHE_SLOTS) {
    chain_document(doc);
    slot = doc->count++;
  } else {
    /* A full document reuses its own least recently used slot, in place. */
    slot = eviction_slot(doc);
    fz_drop_display_list(fz, doc->entries[slot].list);
    doc->list_bytes -= doc->entries[slot].bytes;
    lists_bytes -= doc->entries[slot].bytes;
  }
  display_list_entry *e = &doc->entries[slot];
  e->page = page;
  e->list = list;
  memcpy(e->bounds, bounds, sizeof e->bounds);
  e->last_used = now_ns();
  /* The store may have let go of something meanwhile: the list then counts for nothing rather than
   * for an underflow. */
  e->bytes = after > before ? (size_t)(after - before) : 0;
  doc->list_bytes += e->bytes;
  lists_bytes += e->bytes;
  shed_lists_over_budget(fz, list);
  fz_keep_display_list(fz, list);
  pthread_mutex_unlock(&lists_lock);
  return list;
}

int mupdf_prepare_page(bridge_context *ctx, bridge_document *doc, int32_t page) {
  if (!bridge_usable(ctx, doc)) return 0;
  float b[4];
  int status = MUPDF_OK;
  fz_display_list *list = cached_list(ctx, doc, page, b, &status);
  fz_drop_display_list(ctx->ctx, list);
  return list != NULL;
}

size_t mupdf_debug_heap_bytes(void) { return atomic_load_explicit(&heap_live, memory_order_relaxed); }

size_t mupdf_debug_cached_list_bytes(bridge_document *doc, int32_t slot) {
  pthread_mutex_lock(&lists_lock);
  size_t bytes = 0;
  if (!doc) bytes = lists_bytes;
  else if (slot < 0) bytes = doc->list_bytes;
  else if (slot < doc->count) bytes = doc->entries[slot].bytes;
  pthread_mutex_unlock(&lists_lock);
  return bytes;
}

void mupdf_debug_set_list_budget(size_t bytes) {
  pthread_mutex_lock(&lists_lock);
  lists_budget = bytes;
  pthread_mutex_unlock(&lists_lock);
}

int32_t mupdf_debug_cached_list_count(bridge_document *doc) {
  if (!doc) return 0;
  pthread_mutex_lock(&lists_lock);
  int32_t count = doc->count;
  pthread_mutex_unlock(&lists_lock);
  return count;
}

int32_t mupdf_debug_cached_list_page(bridge_document *doc, int32_t slot) {
  if (!doc || slot < 0 || slot >= CACHE_SLOTS) return -1;
  pthread_mutex_lock(&lists_lock);
  int32_t page = slot < doc->count ? doc->entries[slot].page : -1;
  pthread_mutex_unlock(&lists_lock);
  return page;
}

/* ---- rendering ---- */

/* A failure never replaces a code already reported (a 9 set before MuPDF was unwound). */
static void fail(int *status) {
  if (*status == MUPDF_OK) *status = MUPDF_ERR_RENDER;
}

/* Page origin (ox, oy) in page space lands on pixel (0, 0). */
static fz_matrix placement(float zoom, float ox, float oy) {
  return fz_make_matrix(zoom, 0, 0, zoom, -ox * zoom, -oy * zoom);
}

static fz_pixmap *white_pixmap(fz_context *fz, int32_t w, int32_t h, int alpha) {
  fz_pixmap *pix = fz_new_pixmap_with_bbox(fz, fz_device_rgb(fz), fz_make_irect(0, 0, w, h), NULL, alpha);
  fz_clear_pixmap_with_value(fz, pix, 255);
  return pix;
}

typedef struct rgba_out {
  int32_t *width, *height, *stride;
} rgba_out;

/* Draws a cached list straight into a w x h RGBA block taken from the sink (no copy), without its
 * text when `line_art_only`. Throws on failure; outputs written only at the end. The block stays
 * the sink's. */
static uint8_t *draw_list_rgba(fz_context *fz, fz_display_list *list, fz_matrix ctm, int32_t w, int32_t h,
                               rgba_out out, mupdf_pixel_sink sink, void *user, int line_art_only) {
  fz_pixmap *pix = NULL;
  fz_device *dev = NULL;
  const int32_t stride = w * 4;
  uint8_t *buffer = sink(user, (size_t)stride * (size_t)h);
  if (!buffer) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating pixel buffer");
  fz_var(pix);
  fz_var(dev);
  fz_try(fz) {
    pix = fz_new_pixmap_with_bbox_and_data(fz, fz_device_rgb(fz), fz_make_irect(0, 0, w, h), NULL, 1, buffer);
    fz_clear_pixmap_with_value(fz, pix, 255);
    dev = bridge_new_draw_device(fz, fz_identity, pix);
    if (line_art_only) {
      /* MuPDF skips a call the device has no function for; text clips stay, so clips balance. */
      dev->fill_text = NULL;
      dev->stroke_text = NULL;
    }
    /* Only what lands in the pixmap is run: a small tile of a large sheet skips the rest. */
    bridge_run_list_timed(fz, list, dev, ctm, fz_make_rect(0, 0, (float)w, (float)h));
    fz_close_device(fz, dev);
    /* Transparent parts of the page stay see-through in the pixmap; callers want opaque white. */
    for (int32_t y = 0; y < h; y++) {
      uint8_t *row = buffer + (size_t)y * stride;
      for (int32_t x = 0; x < w; x++) row[x * 4 + 3] = 255;
    }
  }
  fz_always(fz) {
    fz_drop_device(fz, dev);
    fz_drop_pixmap(fz, pix);
  }
  fz_catch(fz) fz_rethrow(fz);
  *out.width = w;
  *out.height = h;
  *out.stride = stride;
  return buffer;
}

/* The sink of the plain RGBA renders: a malloc'd block, remembered so a failed render frees it. */
static uint8_t *malloc_sink(void *user, size_t size) {
  uint8_t **block = (uint8_t **)user;
  *block = malloc(size ? size : 1);
  return *block;
}

/* Copies a pixmap out as a malloc'd PNG file. Throws on failure. */
static uint8_t *encode_png(fz_context *fz, fz_pixmap *pix, size_t *length) {
  fz_buffer *png = NULL;
  uint8_t *out = NULL;
  size_t n = 0;
  fz_var(n);
  fz_var(png);
  fz_var(out);
  fz_try(fz) {
    png = fz_new_buffer_from_pixmap_as_png(fz, pix, fz_default_color_params);
    unsigned char *data = NULL;
    n = fz_buffer_storage(fz, png, &data);
    out = malloc(n ? n : 1);
    if (!out) fz_throw(fz, FZ_ERROR_GENERIC, "Out of memory allocating PNG buffer");
    memcpy(out, data, n);
  }
  fz_always(fz) fz_drop_buffer(fz, png);
  fz_catch(fz) fz_rethrow(fz);
  *length = n;
  return out;
}

/* ---- kept page lists, drawn on the drawing thread's own context ---- */

struct bridge_page_list {
  fz_display_list *list; /* one reference */
  float bounds[4];
  int line_art_only;
  int graphics_aa, text_aa;
  float min_line_width;
};

/* Each thread that draws a kept list does so on a clone of the base context of its own, made at
 * its first drawing and dropped when the thread ends: a document's context is free meanwhile for
 * whoever holds its document. */
static pthread_key_t draw_context_key;
static pthread_once_t draw_key_once = PTHREAD_ONCE_INIT;

static void drop_draw_context(void *fz) { fz_drop_context(fz); }

static void make_draw_context_key(void) { pthread_key_create(&draw_context_key, drop_draw_context); }

static fz_context *draw_context(void) {
  pthread_once(&draw_key_once, make_draw_context_key);
  fz_context *fz = pthread_getspecific(draw_context_key);
  if (fz) return fz;
  pthread_once(&base_once, make_base_context);
  if (!base_context) return NULL;
  fz = fz_clone_context(base_context);
  if (fz && pthread_setspecific(draw_context_key, fz) != 0) {
    fz_drop_context(fz);
    fz = NULL;
  }
  return fz;
}

bridge_page_list *mupdf_keep_page_list(bridge_context *ctx, bridge_document *doc, int32_t page, int *status) {
  if (!status) return NULL;
  bridge_page_list *kept = bridge_usable(ctx, doc) ? calloc(1, sizeof *kept) : NULL;
  if (!kept) {
    fail(status);
    return NULL;
  }
  kept->list = cached_list(ctx, doc, page, kept->bounds, status);
  if (!kept->list) {
    fail(status);
    free(kept);
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  kept->line_art_only = ctx->line_art_only;
  kept->graphics_aa = fz_graphics_aa_level(fz);
  kept->text_aa = fz_text_aa_level(fz);
  kept->min_line_width = fz_graphics_min_line_width(fz);
  return kept;
}

void mupdf_drop_page_list(bridge_page_list *kept) {
  if (!kept) return;
  /* Dropping takes only MuPDF's allocation lock, which any clone shares. */
  fz_context *fz = draw_context();
  fz_drop_display_list(fz ? fz : base_context, kept->list);
  free(kept);
}

int mupdf_tile_size_in_range(float zoom, float w, float h) {
  return bridge_size_in_range(bridge_pixel_extent(w, zoom), bridge_pixel_extent(h, zoom));
}

static uint8_t *draw_kept(fz_context *fz, const bridge_page_list *kept, fz_matrix ctm, int32_t w, int32_t h,
                          rgba_out out, mupdf_pixel_sink sink, void *user, int *status) {
  uint8_t *buffer = NULL;
  fz_var(buffer);
  /* The thread's context draws for every document: the settings come with each list. */
  fz_set_graphics_aa_level(fz, kept->graphics_aa);
  fz_set_text_aa_level(fz, kept->text_aa);
  fz_set_graphics_min_line_width(fz, kept->min_line_width);
  fz_try(fz) buffer = draw_list_rgba(fz, kept->list, ctm, w, h, out, sink, user, kept->line_art_only);
  fz_catch(fz) {
    bridge_fail_render(fz, status);
    return NULL;
  }
  *status = MUPDF_OK;
  return buffer;
}

uint8_t *mupdf_draw_page_list_rgba_into(bridge_page_list *kept, int32_t *width, int32_t *height, int32_t *stride,
                                        int *status, float zoom, mupdf_pixel_sink sink, void *user) {
  if (!status) return NULL;
  fz_context *fz = kept && width && height && stride && sink ? draw_context() : NULL;
  if (!fz) {
    fail(status);
    return NULL;
  }
  const float *b = kept->bounds;
  const int32_t w = bridge_pixel_extent(b[2] - b[0], zoom), h = bridge_pixel_extent(b[3] - b[1], zoom);
  if (!bridge_size_in_range(w, h)) {
    *status = MUPDF_ERR_SIZE;
    return NULL;
  }
  return draw_kept(fz, kept, placement(zoom, b[0], b[1]), w, h, (rgba_out){width, height, stride}, sink, user,
                   status);
}

uint8_t *mupdf_draw_tile_list_rgba_into(bridge_page_list *kept, int32_t *width, int32_t *height, int32_t *stride,
                                        int *status, float zoom, float x, float y, float w, float h,
                                        mupdf_pixel_sink sink, void *user) {
  if (!status) return NULL;
  if (!mupdf_tile_size_in_range(zoom, w, h)) {
    *status = MUPDF_ERR_SIZE;
    return NULL;
  }
  fz_context *fz = kept && width && height && stride && sink ? draw_context() : NULL;
  if (!fz) {
    fail(status);
    return NULL;
  }
  return draw_kept(fz, kept, placement(zoom, x, y), bridge_pixel_extent(w, zoom), bridge_pixel_extent(h, zoom),
                   (rgba_out){width, height, stride}, sink, user, status);
}

uint8_t *mupdf_render_page_rgba_into(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                     int32_t *height, int32_t *stride, int *status, float zoom, mupdf_pixel_sink sink,
                                     void *user) {
  if (!status) return NULL;
  if (!bridge_usable(ctx, doc) || !width || !height || !stride || !sink) {
    fail(status);
    return NULL;
  }
  bridge_page_list *kept = mupdf_keep_page_list(ctx, doc, page, status);
  uint8_t *out = kept ? mupdf_draw_page_list_rgba_into(kept, width, height, stride, status, zoom, sink, user) : NULL;
  mupdf_drop_page_list(kept);
  return out;
}

uint8_t *mupdf_render_tile_rgba_into(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                     int32_t *height, int32_t *stride, int *status, float zoom, float x, float y,
                                     float w, float h, mupdf_pixel_sink sink, void *user) {
  if (!status) return NULL;
  if (!mupdf_tile_size_in_range(zoom, w, h)) {
    *status = MUPDF_ERR_SIZE;
    return NULL;
  }
  if (!bridge_usable(ctx, doc) || !width || !height || !stride || !sink) {
    fail(status);
    return NULL;
  }
  bridge_page_list *kept = mupdf_keep_page_list(ctx, doc, page, status);
  uint8_t *out =
      kept ? mupdf_draw_tile_list_rgba_into(kept, width, height, stride, status, zoom, x, y, w, h, sink, user) : NULL;
  mupdf_drop_page_list(kept);
  return out;
}

uint8_t *mupdf_render_page_to_rgba(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                   int32_t *height, int32_t *stride, int *status, float zoom) {
  uint8_t *block = NULL;
  uint8_t *out = mupdf_render_page_rgba_into(ctx, doc, page, width, height, stride, status, zoom, malloc_sink, &block);
  if (!out) free(block);
  return out;
}

uint8_t *mupdf_render_tile_to_rgba(bridge_context *ctx, bridge_document *doc, int32_t page, int32_t *width,
                                   int32_t *height, int32_t *stride, int *status, float zoom, float x, float y,
                                   float w, float h) {
  uint8_t *block = NULL;
  uint8_t *out =
      mupdf_render_tile_rgba_into(ctx, doc, page, width, height, stride, status, zoom, x, y, w, h, malloc_sink, &block);
  if (!out) free(block);
  return out;
}

uint8_t *mupdf_render_page_to_png(bridge_context *ctx, bridge_document *doc, int32_t page, size_t *length,
                                  int *status, float zoom) {
  if (!status) return NULL;
  if (!bridge_usable(ctx, doc) || !length) {
    fail(status);
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  fz_page *p = NULL;
  fz_pixmap *pix = NULL;
  fz_device *dev = NULL;
  uint8_t *out = NULL;
  size_t n = 0;
  fz_var(p);
  fz_var(pix);
  fz_var(dev);
  fz_var(out);
  fz_try(fz) {
    p = bridge_load_page(fz, doc->document, page);
    fz_rect r = fz_bound_page(fz, p);
    if (!bridge_size_in_range(bridge_pixel_extent(r.x1 - r.x0, zoom), bridge_pixel_extent(r.y1 - r.y0, zoom))) {
      *status = MUPDF_ERR_SIZE;
      fz_throw(fz, FZ_ERROR_GENERIC, "Pixmap dimensions exceed maximum");
    }
    /* The pixmap MuPDF's fz_new_pixmap_from_page makes, drawn within the work limit. */
    const fz_matrix ctm = fz_scale(zoom, zoom);
    pix = fz_new_pixmap_with_bbox(fz, fz_device_rgb(fz), fz_round_rect(fz_transform_rect(r, ctm)), NULL, 0);
    fz_clear_pixmap_with_value(fz, pix, 255);
    dev = bridge_new_draw_device(fz, ctm, pix);
    bridge_run_page_timed(fz, p, dev, fz_identity);
    fz_close_device(fz, dev);
    out = encode_png(fz, pix, &n);
  }
  fz_always(fz) {
    fz_drop_device(fz, dev);
    fz_drop_pixmap(fz, pix);
    fz_drop_page(fz, p);
  }
  fz_catch(fz) {
    bridge_fail_render(fz, status);
    return NULL;
  }
  *length = n;
  *status = MUPDF_OK;
  return out;
}

uint8_t *mupdf_render_tile_to_png(bridge_context *ctx, bridge_document *doc, int32_t page, size_t *length,
                                  int *status, float zoom, float x, float y, float w, float h) {
  if (!status) return NULL;
  int32_t pw = bridge_pixel_extent(w, zoom), ph = bridge_pixel_extent(h, zoom);
  if (!bridge_size_in_range(pw, ph)) {
    *status = MUPDF_ERR_SIZE;
    return NULL;
  }
  if (!bridge_usable(ctx, doc) || !length) {
    fail(status);
    return NULL;
  }
  fz_context *fz = ctx->ctx;
  fz_page *p = NULL;
  fz_pixmap *pix = NULL;
  fz_device *dev = NULL;
  uint8_t *out = NULL;
  size_t n = 0;
  fz_var(p);
  fz_var(pix);
  fz_var(dev);
  fz_var(out);
  fz_try(fz) {
    pix = white_pixmap(fz, pw, ph, 0);
    dev = bridge_new_draw_device(fz, fz_identity, pix);
    p = bridge_load_page(fz, doc->document, page);
    bridge_run_page_timed(fz, p, dev, placement(zoom, x, y));
    fz_close_device(fz, dev);
    out = encode_png(fz, pix, &n);
  }
  fz_always(fz) {
    fz_drop_device(fz, dev);
    fz_drop_page(fz, p);
    fz_drop_pixmap(fz, pix);
  }
  fz_catch(fz) {
    bridge_fail_render(fz, status);
    return NULL;
  }
  *length = n;
  *status = MUPDF_OK;
  return out;
}
